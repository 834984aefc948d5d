"""The SMTP server's handler for the mail tests: each recipient's copy goes
into that user's Maildir (the one Dovecot serves), and chosen recipients are
refused for good (550) or for now (451).

Arguments: the mail root (user directories below it), the uid and gid that
own the mail, and refusals as address=code pairs separated by commas.
"""

import os
import socket
import time


class MaildirDelivery:
    counter = 0

    def __init__(self, root, uid="-1", gid="-1", refusals=""):
        self.root = root
        self.uid = int(uid)
        self.gid = int(gid)
        self.refusals = {}
        for pair in filter(None, refusals.split(",")):
            address, code = pair.rsplit("=", 1)
            self.refusals[address.lower()] = code

    @classmethod
    def from_cli(cls, parser, *args):
        return cls(*args)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        code = self.refusals.get(address.lower())
        if code == "550":
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        if code == "451":
            return "451 4.3.0 <%s>: try again later" % address
        if code == "452":
            return "452 4.5.3 Too many recipients"
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        content = envelope.original_content or envelope.content
        if isinstance(content, str):
            content = content.encode("utf-8", "surrogateescape")
        for address in envelope.rcpt_tos:
            user = address.split("@", 1)[0].lower()
            self.deliver(os.path.join(self.root, user), content)
        return "250 2.0.0 Delivered"

    def deliver(self, maildir, content):
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(maildir, sub), exist_ok=True)
        MaildirDelivery.counter += 1
        name = "%d.M%dP%dQ%d.%s" % (time.time(), time.time_ns() // 1000 % 1000000, os.getpid(),
                                    MaildirDelivery.counter, socket.gethostname())
        temporary = os.path.join(maildir, "tmp", name)
        with open(temporary, "wb") as out:
            out.write(content)
        if self.uid >= 0:
            os.chown(temporary, self.uid, self.gid)
        os.rename(temporary, os.path.join(maildir, "new", name))
