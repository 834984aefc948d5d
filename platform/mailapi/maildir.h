// A Maildir on disk: delivery through tmp/ into new/, reading marks a
// message by moving it to cur/ with the S flag.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mailapi/mailstatus.h"

// Writes the message into tmp/ and renames it into new/, so that no reader
// ever sees half a message. `name` receives the file's unique name.
MailStatus deliverToMaildir(const std::filesystem::path& maildir, std::string_view message,
                            std::string* name = nullptr);
