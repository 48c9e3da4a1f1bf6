#pragma once

#include "Utilities/Callback.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

#include <wx/busyinfo.h>
#include <wx/event.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <exception>

// Posted by a call's worker thread to its invocator when the call ended.
wxDECLARE_EVENT(KYL_SOAP_CALL_SUCCEEDED, wxCommandEvent);
wxDECLARE_EVENT(KYL_SOAP_CALL_FAILED, wxCommandEvent);

// What the owners of invocators (and ServerRequest) see of every invocator, whatever its
// records. GUI thread only.
class SoapInvocatorBase {
public:
    SoapInvocatorBase() = default;
    SoapInvocatorBase(const SoapInvocatorBase&) = delete;
    SoapInvocatorBase& operator=(const SoapInvocatorBase&) = delete;
    virtual ~SoapInvocatorBase() { delete finishedCallback; }

    // Starts the call on a new worker thread and returns the toolkit's result of starting it.
    // Raises MyException ("SoapInvocator", "TriggerSoapCall", "Call already in progress !")
    // while a call of this invocator runs.
    virtual wxThreadError TriggerSoapCall() = 0;
    // Reports a failure to the owner without a call: the failure callback with true.
    virtual void NotifyFailure() = 0;

    // The failure notification, then the finished callback with false: what a call that
    // could not be made reports.
    void FailWithoutCall()
    {
        NotifyFailure();
        if (finishedCallback != nullptr)
            (*finishedCallback)(false);
    }

    // Replaces the finished callback (null: none).
    void SetFinishedCallback(const Callback<bool>* callback)
    {
        Callback<bool>* copy = callback != nullptr ? new Callback<bool>(*callback) : nullptr;
        delete finishedCallback;
        finishedCallback = copy;
    }

    // The full path of the root certificate file: the CA file of the client and admin calls.
    MyString certificateFileName;
    // Called after the success or failure callback with the outcome; owned, may be null.
    Callback<bool>* finishedCallback = nullptr;
};

// Runs one SOAP call on a worker thread and reports its outcome on the GUI thread: the owner
// fills `info`, triggers, and receives `result` through the success callback (or true through
// the failure callback), then the outcome through the finished callback. PerformSoapCall, the
// call body, runs on the worker thread; it reads `info` and `certificateFileName` and writes
// only the record it is given, which the GUI thread reads only after the thread ended. The
// timer, when its owner starts it, opens a busy window with `busyMessage` at its first
// notification; the window closes when the call ends. The invocator must outlive its call.
template <class Info, class Result>
class SoapInvocator : public GuardedTimer, public SoapInvocatorBase {
public:
    SoapInvocator(const Callback<Result>& success, const Callback<bool>& failure)
        : successCallback(new Callback<Result>(success)), failureCallback(new Callback<bool>(failure))
    {
        Bind(KYL_SOAP_CALL_SUCCEEDED, &SoapInvocator::OnSuccess, this);
        Bind(KYL_SOAP_CALL_FAILED, &SoapInvocator::OnFailure, this);
    }
    ~SoapInvocator() override
    {
        Stop();
        EndThread();
        delete busyWindow;
        delete successCallback;
        delete failureCallback;
    }

    void Expired() override
    {
        if (busyWindow == nullptr)
            busyWindow = new wxBusyInfo(static_cast<wxString>(busyMessage));
    }

    // The call body; worker thread only.
    virtual bool PerformSoapCall(Result* result) = 0;

    wxThreadError TriggerSoapCall() override
    {
        if (thread != nullptr)
            throw MyException("SoapInvocator", "TriggerSoapCall", "Call already in progress !");
        thread = new Thread(this);
        wxThreadError error = thread->Create();
        if (error == wxTHREAD_NO_ERROR)
            error = thread->Run();
        if (error != wxTHREAD_NO_ERROR) {
            delete thread;
            thread = nullptr;
        }
        return error;
    }

    void NotifyFailure() override { (*failureCallback)(true); }

    Info info;
    wxBusyInfo* busyWindow = nullptr;
    MyString busyMessage;
    Callback<Result>* successCallback;
    Callback<bool>* failureCallback;
    Result result;

protected:
    // The worker thread: one run of PerformSoapCall, its outcome posted to the invocator.
    class Thread : public wxThread {
    public:
        explicit Thread(SoapInvocator* invocator) : wxThread(wxTHREAD_JOINABLE), m_invocator(invocator) {}

    protected:
        ExitCode Entry() override
        {
            bool succeeded = false;
            // An exception ends here: leaving the thread's entry would end the process.
            try {
                succeeded = m_invocator->PerformSoapCall(&m_invocator->result);
            } catch (const MyException& exception) {
                MyException::Log("SoapInvocator", MyException::ERROR,
                                 MyString("SOAP call failed: %s", exception.GetDescription().GetCString()));
            } catch (const std::exception& exception) {
                MyException::Log("SoapInvocator", MyException::ERROR, MyString("SOAP call failed: %s", exception.what()));
            } catch (...) {
                MyException::Log("SoapInvocator", MyException::ERROR, "SOAP call failed");
            }
            wxQueueEvent(m_invocator, new wxCommandEvent(succeeded ? KYL_SOAP_CALL_SUCCEEDED : KYL_SOAP_CALL_FAILED));
            return nullptr;
        }

    private:
        SoapInvocator* m_invocator;
    };

    Thread* thread = nullptr;

private:
    void EndThread()
    {
        if (thread != nullptr) {
            thread->Wait();
            delete thread;
            thread = nullptr;
        }
        Stop();
        delete busyWindow;
        busyWindow = nullptr;
    }
    void OnSuccess(wxCommandEvent&)
    {
        EndThread();
        (*successCallback)(result);
        if (finishedCallback != nullptr)
            (*finishedCallback)(true);
    }
    void OnFailure(wxCommandEvent&)
    {
        EndThread();
        (*failureCallback)(true);
        if (finishedCallback != nullptr)
            (*finishedCallback)(false);
    }
};
