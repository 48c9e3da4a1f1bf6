#include "Utilities/MyException.h"

#include <atomic>

namespace {

// Exceptions are raised on any thread, so the writer is read and replaced atomically.
std::atomic<MyException::LineWriter> g_lineWriter{nullptr};

}  // namespace

MyException::MyException(const MyString& className, const MyString& functionName,
                         const MyString& description)
    : MyException(className, functionName, description, true)
{
}

MyException::MyException(const MyString& className, const MyString& functionName, const MyString& description,
                         bool ownLine)
    : m_className(className), m_functionName(functionName), m_description(description)
{
    if (ownLine)
        AddDebugInformation(GetText());
}

MyException::MyException(const MyException& other)
    : m_className(other.m_className),
      m_functionName(other.m_functionName),
      m_description(other.m_description)
{
    AddDebugInformation(GetText());
}

MyException& MyException::operator=(const MyException& other)
{
    m_className = other.m_className;
    m_functionName = other.m_functionName;
    m_description = other.m_description;
    return *this;
}

void MyException::AddDebugInformation(const MyString& text) const
{
    // A line that cannot be written is lost: raising here would replace the exception
    // being raised.
    const LineWriter writer = g_lineWriter.load(std::memory_order_acquire);
    if (writer == nullptr)
        return;
    try {
        writer(text);
    } catch (...) {
    }
}

MyException::LineWriter MyException::SetLineWriter(LineWriter writer)
{
    return g_lineWriter.exchange(writer, std::memory_order_acq_rel);
}

MyString MyException::GetText() const
{
    // "%s : %s -> %s", built without formatting so that it cannot fail and raise again.
    MyString text;
    text << m_className.GetCString() << " : " << m_functionName.GetCString() << " -> "
         << m_description.GetCString();
    return text;
}

InvalidParameterError::InvalidParameterError(const MyString& className,
                                             const MyString& functionName,
                                             const MyString& description,
                                             uint32_t invalidParameterIndex)
    : MyException(className, functionName, description),
      m_invalidParameterIndex(invalidParameterIndex)
{
}
