"""One headless LibreOffice for a whole run, reached through Python-UNO.

The office gets a private profile and a pipe of its own, so it never meets an office the
user runs, and it is started once: loading a file into a running office takes a fraction of
a second, starting one takes seconds.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

import uno
import unohelper
from com.sun.star.task import XInteractionHandler

from memory_limit import lift_memory_limit


def _accept_exception_args():
    """Lets Python-UNO turn UNO exceptions into Python objects under Python 3.11.

    Python 3.11 sets "args" on a new exception object; the struct setter of Debian 12's
    uno.py forwards every attribute to the UNO value, which has no "args", so reading any
    request that carries an exception (every interaction request does) fails.
    """
    forward = uno._uno_struct__setattr__

    def set_attribute(self, name, value):
        if name == "args" and isinstance(self, BaseException):
            return BaseException.__setattr__(self, name, value)
        return forward(self, name, value)

    uno._uno_struct__setattr__ = set_attribute


_accept_exception_args()


def property_values(**values):
    """Keyword arguments as the tuple of PropertyValue UNO calls take."""
    result = []
    for name, value in values.items():
        item = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        item.Name = name
        item.Value = value
        result.append(item)
    return tuple(result)


def file_url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


class RecordingInteractionHandler(unohelper.Base, XInteractionHandler):
    """Answers every question the office asks while loading by recording it and aborting.

    A clean workbook raises none: a repair offer, a warning about lost data or a request
    for a filter or password all show up here.
    """

    def __init__(self):
        self.requests = []

    def handle(self, request):
        self.requests.append(describe_request(request.getRequest()))
        # Abort where the office offers it, otherwise decline (e.g. a repair offer).
        for answer in ("XInteractionAbort", "XInteractionDisapprove"):
            wanted = uno.getTypeByName("com.sun.star.task." + answer)
            for continuation in request.getContinuations():
                if continuation.queryInterface(wanted) is not None:
                    continuation.select()
                    return


def describe_request(request):
    """The request's UNO type, with the error code an ErrorCodeRequest carries."""
    text = getattr(request, "typeName", None) or type(request).__name__.rpartition(".")[2]
    code = getattr(request, "ErrCode", None)
    if code is not None:
        text += " (error code 0x%x)" % (code & 0xFFFFFFFF)
    return text


class Office:
    """A headless soffice with a private profile, started on entry and ended on exit."""

    def __init__(self, start_timeout=60):
        self.start_timeout = start_timeout
        self.profile = tempfile.mkdtemp(prefix="bm-office-profile-")
        self.pipe = "bm_readback_%d_%d" % (os.getpid(), int(time.time() * 1000))
        self.process = None
        self.desktop = None
        self.context = None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--nologo", "--norestore",
             "--nodefault", "--nolockcheck",
             "--accept=pipe,name=%s;urp;" % self.pipe,
             "-env:UserInstallation=" + file_url(self.profile)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=lift_memory_limit)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + self.start_timeout
        while True:
            try:
                self.context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except Exception:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self._stop_process()
                    raise RuntimeError("LibreOffice (soffice) did not start within %d s"
                                       % self.start_timeout)
                time.sleep(0.25)
        self.desktop = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.context)
        return self

    def __exit__(self, *exc):
        try:
            if self.desktop is not None:
                self.desktop.terminate()
        except Exception:
            pass  # the bridge goes away while terminate() returns
        self._stop_process()
        shutil.rmtree(self.profile, ignore_errors=True)
        return False

    def _stop_process(self):
        if self.process is None:
            return
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            # The office runs in a session of its own that this object started.
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.process = None

    def kill(self):
        """Ends the office at once, e.g. when a file keeps it busy for too long."""
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)

    def configure(self, node, **values):
        """Sets configuration values of the private profile, e.g. recalculation on load."""
        provider = self.context.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", self.context)
        access = provider.createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationUpdateAccess",
            property_values(nodepath=node))
        for name, value in values.items():
            access.replaceByName(name, value)
        access.commitChanges()

    def new_spreadsheet(self):
        return self.desktop.loadComponentFromURL(
            "private:factory/scalc", "_blank", 0, property_values(Hidden=True))

    def load(self, path, handler=None, **extra):
        """Loads a document hidden; with a handler every question goes to it."""
        arguments = dict(Hidden=True, ReadOnly=False, **extra)
        if handler is not None:
            arguments["InteractionHandler"] = handler
        return self.desktop.loadComponentFromURL(file_url(path), "_blank", 0,
                                                 property_values(**arguments))
