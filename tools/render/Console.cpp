/*
 * Prints the tool's messages: reportError adds the prefix, sends the line through printLine and
 * hands back the status.
 */
#include "Console.h"

namespace orvalis::render
{

void printLine (std::FILE* stream, const juce::String& text)
{
    std::fputs ((text + "\n").toRawUTF8(), stream);
    std::fflush (stream);
}

int reportError (const juce::Result& result, int status)
{
    printLine (stderr, "orvalis-render: error: " + result.getErrorMessage());
    return status;
}

} // namespace orvalis::render
