"""The SMTP server's handler for the mail tests: each recipient's copy goes
into that user's Maildir (the one Dovecot serves), and chosen recipients are
refused for good (550) or for now (451). A message to a recipient marked
"close" is followed by the server closing the connection; one to a recipient
marked "idle" makes the server answer the connection's next RSET with 421
and close it, as a server does with a connection it has timed out.

Arguments: the mail root (user directories below it), the uid and gid that
own the mail, refusals as address=code pairs separated by commas, and a file
that gets a line for each message ("<connection> message <recipients>") and
each QUIT ("<connection> quit"), connections numbered from 1.
"""

import asyncio
import os
import socket
import time


class MaildirDelivery:
    counter = 0

    def __init__(self, root, uid="-1", gid="-1", refusals="", log=""):
        self.root = root
        self.uid = int(uid)
        self.gid = int(gid)
        self.refusals = {}
        for pair in filter(None, refusals.split(",")):
            address, code = pair.rsplit("=", 1)
            self.refusals[address.lower()] = code
        self.log = log
        self.connections = 0

    def note(self, session, what):
        if not hasattr(session, "konferra_connection"):
            self.connections += 1
            session.konferra_connection = self.connections
        if self.log:
            with open(self.log, "a") as out:
                out.write("%d %s\n" % (session.konferra_connection, what))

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
        self.note(session, "message " + ",".join(envelope.rcpt_tos))
        codes = {self.refusals.get(address.lower()) for address in envelope.rcpt_tos}
        if "close" in codes:
            # After the answer has gone out.
            asyncio.get_running_loop().call_soon(server.transport.close)
        if "idle" in codes:
            session.konferra_idle = True
        return "250 2.0.0 Delivered"

    async def handle_RSET(self, server, session, envelope):
        if getattr(session, "konferra_idle", False):
            asyncio.get_running_loop().call_soon(server.transport.close)
            return "421 4.4.2 Idle too long, closing the connection"
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        self.note(session, "quit")
        return "221 Bye"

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
