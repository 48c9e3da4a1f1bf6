#pragma once

// What the SOAP benchmarks share.
#include <string>

#include "kylclientH.h"

// The addMail request the benchmarks send, built by hand as a caller of the bare stub builds
// it: a reminder of 400 bytes from client 7 to patient 42. The login names the computer (id
// and hash) only `withComputer`, as the call layer's requests do. Its parts point into each
// other: not copyable.
struct AddMailRequest {
    explicit AddMailRequest(bool withComputer)
    {
        login.client_id = 7;
        login.computer_token = &token;
        if (withComputer) {
            login.computer_id = &computerId;
            login.computer_hash = &hash;
        }
        mail.type = "rappel";
        mail.destination_reference = "patient-42";
        mail.from = "cabinet@example.org";
        mail.to = "patient@example.org";
        mail.reply_to = "cabinet@example.org";
        mail.subject = "Rendez-vous";
        mail.message = std::string(400, 'm');
        mail.send_date = "2026-12-27";
        request.client_login = &login;
        request.info = &mail;
    }
    AddMailRequest(const AddMailRequest&) = delete;
    AddMailRequest& operator=(const AddMailRequest&) = delete;

    std::string token = "0123456789abcdef";
    std::string hash = "hash";
    int computerId = 3;
    kylclient::ns3__ClientLoginInfo login;
    kylclient::ns3__MailInfo mail;
    kylclient::ns3__addMailRequest request;
};
