// Whether a mail system works on this machine: 0 the MAPI one (local
// system mail), 1 the VIM one (Internet mail). The caller gives it; without
// one no mail system counts as installed.
#pragma once

#include <functional>

using MailSystemQuery = std::function<bool(int system)>;

inline bool mailSystemInstalled(const MailSystemQuery& query, int system) { return query && query(system); }

// The mail systems as this machine has them: the win.ini keys the
// mailboxes read ([MAIL] MAPI= and SMI=).
MailSystemQuery installedMailSystems();
