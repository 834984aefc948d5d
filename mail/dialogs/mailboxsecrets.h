// Where a mailbox's password is kept: the workstation's secret store, under
// the database and the mailbox's kind, login name and data path. The stored
// form of a mailbox never holds it.
#pragma once

#include "platform/mailapi/mime/secretstore.h"

class Server;
class TMailBox;
class VOrdCollect;

// The database's part of the key: the company name and the server
// record's handle, the same on every workstation.
std::string mailDatabaseKey(const Server& server);
mailmime::SecretKey mailboxSecretKey(const std::string& database, const TMailBox& mailbox);

// Each mailbox of the list gets the password kept for it here (or none).
void lookUpPasswords(mailmime::SecretStore& store, const std::string& database, VOrdCollect& mailboxes);
