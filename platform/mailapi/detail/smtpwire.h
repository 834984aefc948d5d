// The message as SMTP's DATA carries it.
#pragma once

#include <string>
#include <string_view>

// CR LF line ends, a dot doubled at the start of a line, and the lone dot
// that ends the data.
std::string smtpData(std::string_view message);
