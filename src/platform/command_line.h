#pragma once
// What a command-line program gets from and gives to its console.

#include <string>
#include <string_view>
#include <vector>

namespace brindlemark::platform {

// The program's arguments in UTF-8. On Windows argv is in the ANSI code page, which cannot
// hold every file name; the arguments are taken from the wide command line instead.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// Whether standard error goes to a terminal (a console window), where progress may be
// redrawn in place.
bool standardErrorIsTerminal();

// Standard input read to its end, and bytes written whole to standard output, both as
// bytes: on Windows the streams are switched to binary mode first, so a workbook keeps its
// line ends and a 0x1A byte does not end it. Throw SystemError when the stream fails.
std::string readStandardInput();
void writeStandardOutput(std::string_view bytes);

// While it lives, UTF-8 written to the console shows as what it says (Windows consoles use
// an OEM code page otherwise); the console's setting is put back afterwards.
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    unsigned int previousCodePage_ = 0;
};

} // namespace brindlemark::platform
