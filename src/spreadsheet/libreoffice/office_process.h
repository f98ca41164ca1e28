#pragma once
// One headless LibreOffice process with a temporary profile of its own, reached over a
// private pipe. It never touches an office the user runs nor the user's profile. The
// process ends when the object is destroyed (asked politely first, killed if it hangs), and
// it is killed by the system when the thread that started it ends, so a program that is
// killed leaves no office behind; an engine set then starts a new one for its next file.

#include <filesystem>
#include <memory>
#include <string>

namespace brindlemark::spreadsheet::libreoffice {

class OfficeConnection; // the UNO side, only visible inside this engine

class OfficeProcess {
  public:
    // Starts the office and waits until it answers. Throws AutomationError when LibreOffice
    // is not installed (naming the package to install) or does not come up.
    static std::shared_ptr<OfficeProcess> start();

    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // False once the process has exited or its connection broke.
    bool alive();
    // Records that the connection broke, so the next file gets a fresh process.
    void markBroken();
    // Why the process is gone ("exited with status 134"), empty while it runs.
    std::string exitDescription();

    OfficeConnection& connection() { return *connection_; }
    int processId() const { return pid_; }

  private:
    OfficeProcess() = default;
    void launch(const std::string& pipeName);
    void shutDown();

    std::filesystem::path profile_;
    int pid_ = -1;
    int exitStatus_ = -1; // waitpid status once reaped
    bool broken_ = false;
    std::unique_ptr<OfficeConnection> connection_;
};

} // namespace brindlemark::spreadsheet::libreoffice
