// The mail sources and sinks behind the public factories.
#pragma once

#include <memory>

#include "platform/mailapi/mailsink.h"
#include "platform/mailapi/mailsource.h"
#include "platform/mailapi/mailurl.h"

// Connecting and logging in wait for open(), so a wrong host or a refused password shows there and
// not here. The source keeps its own copies of what is passed.
std::unique_ptr<MailSource> makeImapSource(const MailUrl& url, const MailAccount& account, const MailWaits& waits);
std::unique_ptr<MailSource> makePop3Source(const MailUrl& url, const MailAccount& account, const MailWaits& waits);
std::unique_ptr<MailSource> makeMaildirSource(const std::string& directory);
std::unique_ptr<MailSink> makeSmtpSink(const MailUrl& url, const MailAccount& account, const MailWaits& waits);
