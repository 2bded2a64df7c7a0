/*
 * Turns a short XML text into its root tag and the root's direct children, or into a phrase saying
 * what is wrong with it. The bytes are first checked as UTF-8, then a Reader moves one cursor
 * forward through them, and the caller's document is replaced only after both succeed. Steps that
 * can fail return an empty string for success. They share the cursor, so each relies on its caller
 * having left it at the right character. Deeper elements, text and CDATA are checked or skipped
 * but not kept.
 */
#include "StrictXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvalis
{

// Null means the attribute is absent, which differs from one with an empty value. The pointer
// leads into this tag's own list, so it is good only while that list stays unchanged.
const std::string* XmlTag::attribute (const std::string& attributeName) const
{
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

namespace
{
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leaves out control characters other than tab, line feed and carriage return, the surrogates
// 0xd800 to 0xdfff, and 0xfffe and 0xffff. Raw text and numeric references both go through this
// test, so "&#0;" is refused just as a zero byte is.
bool isXmlCharacter (std::uint32_t c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// Expects a code that passed isXmlCharacter, so four bytes are enough. For example, 0xe9 becomes
// 0xc3 0xa9: the top bits give 0xc0 | 3, the low six give 0x80 | 0x29.
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char> (c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char> (0xc0 | (c >> 6));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xe0 | (c >> 12));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (c >> 18));
        out += static_cast<char> (0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (c & 0x3f));
    }
}

// Every byte sequence must be well-formed UTF-8 of a character XML allows;
// anything else is damage, not text.
std::string checkCharacters (const char* text, std::size_t length)
{
    // The smallest code that needs 0, 1, 2 or 3 extra bytes. A smaller result is an overlong form:
    // 0xc0 0x80 decodes to 0, below 0x80, and is refused.
    static constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
    std::size_t i = 0;
    while (i < length)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        int extra = 0;
        std::uint32_t code = lead;
        if (lead >= 0x80)
        {
            if ((lead & 0xe0) == 0xc0)
                extra = 1, code = lead & 0x1fu;
            else if ((lead & 0xf0) == 0xe0)
                extra = 2, code = lead & 0x0fu;
            else if ((lead & 0xf8) == 0xf0)
                extra = 3, code = lead & 0x07u;
            else
                return "is not UTF-8 text (byte " + std::to_string (i) + ")";
            // The lead byte counts in length - i, so two bytes left are too few for a lead that
            // wants two more. This keeps the loop below inside the text.
            if (length - i <= static_cast<std::size_t> (extra))
                return "ends inside a character";
            for (int k = 1; k <= extra; ++k)
            {
                const auto next = static_cast<unsigned char> (text[i + static_cast<std::size_t> (k)]);
                if ((next & 0xc0) != 0x80)
                    return "is not UTF-8 text (byte " + std::to_string (i) + ")";
                code = (code << 6) | (next & 0x3fu);
            }
            if (code < smallest[extra])
                return "is not UTF-8 text (byte " + std::to_string (i) + ")";
        }
        // Also catches well-formed patterns that mean no character: 0xed 0xa0 0x80 decodes to the
        // surrogate 0xd800, and 0xf4 0x90 0x80 0x80 to 0x110000.
        if (! isXmlCharacter (code))
            return "holds a character that XML does not allow (byte " + std::to_string (i) + ")";
        i += static_cast<std::size_t> (extra) + 1;
    }
    return {};
}

// A single pass over text that checkCharacters has accepted. It keeps pointers into the caller's
// buffer, which must outlive it.
class Reader
{
public:
    Reader (const char* text, std::size_t length, XmlLimits readerLimits)
        : position (text), end (text + length), limits (readerLimits)
    {
    }

    // Fills the document as it goes, so after a failure it may be half filled; readXml therefore
    // hands in a local one.
    std::string read (XmlDocument& document)
    {
        if (startsWith ("\xef\xbb\xbf"))
            position += 3;
        skipSpace();
        // The character after "<?xml" tells the declaration from an instruction such as
        // "<?xml-stylesheet", which is refused further down. The declaration's content is skipped
        // unread, so an encoding named there has no effect.
        if (startsWith ("<?xml") && end - position > 5 && (isSpace (position[5]) || position[5] == '?'))
            if (! skipPast ("?>"))
                return "is cut off inside the XML declaration";

        if (auto problem = skipCommentsAndSpace(); ! problem.empty())
            return problem;
        if (position == end)
            return "holds no element";
        // Comments are already behind the cursor, so "<!" here can only open something else. With
        // no document type accepted, a document cannot define entities of its own.
        if (startsWith ("<!"))
            return "holds a document type or a declaration";
        if (startsWith ("<?"))
            return "holds a processing instruction";
        if (*position != '<')
            return "has text before its first element";

        if (auto problem = readRootElement (document); ! problem.empty())
            return problem;

        if (auto problem = skipCommentsAndSpace(); ! problem.empty())
            return problem;
        if (position != end)
            return "has more after its root element";
        return {};
    }

private:
    const char* position;
    const char* const end;
    const XmlLimits limits;

    bool startsWith (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        // The length is compared first so that memcmp never reads past the end.
        return static_cast<std::size_t> (end - position) >= length && std::memcmp (position, text, length) == 0;
    }

    void skipSpace() noexcept
    {
        while (position < end && isSpace (*position))
            ++position;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        // On failure the cursor stays where it was.
        for (auto* p = position; static_cast<std::size_t> (end - p) >= length; ++p)
            if (std::memcmp (p, terminator, length) == 0)
            {
                position = p + length;
                return true;
            }
        return false;
    }

    std::string skipComment()
    {
        // The opening's dashes are stepped over first, so they cannot serve as the closing ones:
        // "<!-->" is still an open comment.
        position += 4; // "<!--"
        for (; end - position >= 2; ++position)
            if (position[0] == '-' && position[1] == '-')
            {
                // The first "--" must be the end of the comment, so "<!-- a --->" is refused: its
                // first two dashes are followed by a third, not by '>'.
                if (end - position < 3 || position[2] != '>')
                    return end - position < 3 ? "is cut off inside a comment" : "has a comment holding \"--\"";
                position += 3;
                return {};
            }
        return "is cut off inside a comment";
    }

    std::string skipCommentsAndSpace()
    {
        for (;;)
        {
            skipSpace();
            if (! startsWith ("<!--"))
                return {};
            if (auto problem = skipComment(); ! problem.empty())
                return problem;
        }
    }

    static bool isNameStart (char c) noexcept
    {
        const auto u = static_cast<unsigned char> (c);
        // Any byte from 0x80 up counts as part of a name. As the text is valid UTF-8, a name
        // therefore never ends inside a character.
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
    }

    static bool isNameCharacter (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    std::string readName()
    {
        // Returns an empty string, with the cursor unmoved, when no name starts here; callers turn
        // that into their own message.
        const auto* start = position;
        if (position < end && isNameStart (*position))
            while (position < end && isNameCharacter (*position))
                ++position;
        return std::string (start, position);
    }

    // After the '&': a predefined entity or a character reference, appended
    // to `out` when given.
    std::string readReference (std::string* out)
    {
        // Only 12 bytes are searched, so a stray '&' is not paired with a distant semicolon. The
        // longest numeric form accepted, "#x" with eight digits, needs 11 with its semicolon.
        const auto* semicolon = static_cast<const char*> (
            std::memchr (position, ';', static_cast<std::size_t> (std::min<std::ptrdiff_t> (end - position, 12))));
        if (semicolon == nullptr)
            return "has an '&' that starts no reference";
        const std::string name (position, semicolon);
        position = semicolon + 1;

        static const std::pair<const char*, char> predefined[] = {
            { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }
        };
        for (const auto& [entity, character] : predefined)
            if (name == entity)
            {
                if (out != nullptr)
                    *out += character;
                return {};
            }

        const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
        const std::size_t first = hex ? 2 : 1;
        // Eight digits at most keep the sum below within 32 bits, since 0xffffffff still fits. The
        // size test comes first, so an empty name is refused before its first character is looked
        // at.
        if (name.size() <= first || name[0] != '#' || name.size() - first > 8)
            return "has an unknown reference &" + name + ";";
        std::uint32_t code = 0;
        for (std::size_t i = first; i < name.size(); ++i)
        {
            const char c = name[i];
            // 16 is no digit in either base, so a character that matches none of the ranges fails
            // the test below.
            std::uint32_t digit = 16;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t> (c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t> (c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t> (c - 'A' + 10);
            if (digit >= (hex ? 16u : 10u))
                return "has an unknown reference &" + name + ";";
            // For "#x41" the code goes from 4 to 4 * 16 + 1 = 65, the letter A.
            code = code * (hex ? 16u : 10u) + digit;
        }
        if (! isXmlCharacter (code))
            return "has a reference to a character XML does not allow";
        if (out != nullptr)
            appendUtf8 (*out, code);
        return {};
    }

    std::string readAttributeValue (std::string& value)
    {
        // The caller has made sure a quote stands here. The value ends at the same kind, so the
        // other kind may appear inside it.
        const char quote = *position++;
        while (position < end && *position != quote)
        {
            const char c = *position++;
            if (c == '<')
                return "has a '<' inside an attribute value";
            if (c == '&')
            {
                if (auto problem = readReference (&value); ! problem.empty())
                    return problem;
            }
            else
            {
                // A raw line break or tab becomes a space, while one written as "&#10;" goes
                // through readReference and is kept.
                value += isSpace (c) ? ' ' : c;
            }
        }
        if (position == end)
            return "is cut off inside an attribute value";
        ++position;
        return {};
    }

    // After the '<': the element's name and attributes, up to and including
    // its '>' or "/>".
    std::string readStartTag (XmlTag& tag, bool& isEmptyElement)
    {
        tag.name = readName();
        if (tag.name.empty())
            return "has a '<' that starts no element";

        for (;;)
        {
            // Remembered to tell whether any space was skipped: a="1"b="2" is refused. The test
            // comes after the one for the tag's end, so a="1"/> needs no space.
            const auto* beforeSpace = position;
            skipSpace();
            if (position == end)
                return "is cut off inside the tag <" + tag.name + ">";
            if (*position == '>' || *position == '/')
            {
                isEmptyElement = *position == '/';
                if (isEmptyElement && (end - position < 2 || position[1] != '>'))
                    return end - position < 2 ? "is cut off inside the tag <" + tag.name + ">"
                                              : "has a stray '/' in the tag <" + tag.name + ">";
                position += isEmptyElement ? 2 : 1;
                return {};
            }
            if (position == beforeSpace)
                return "has no space before an attribute of <" + tag.name + ">";

            auto name = readName();
            if (name.empty())
                return "has an unexpected character in the tag <" + tag.name + ">";
            skipSpace();
            if (position == end || *position != '=')
                return position == end ? "is cut off inside the tag <" + tag.name + ">"
                                       : "has an attribute without a value in <" + tag.name + ">";
            ++position;
            skipSpace();
            if (position == end || (*position != '"' && *position != '\''))
                return position == end ? "is cut off inside the tag <" + tag.name + ">"
                                       : "has an attribute value without quotes in <" + tag.name + ">";
            std::string value;
            if (auto problem = readAttributeValue (value); ! problem.empty())
                return problem;
            // Looked up before the new pair is added, or the attribute would find itself.
            if (tag.attribute (name) != nullptr)
                return "has the attribute " + name + " twice in <" + tag.name + ">";
            tag.attributes.emplace_back (std::move (name), std::move (value));
        }
    }

    std::string readRootElement (XmlDocument& document)
    {
        // Names of the elements still open, innermost last. A list and a loop instead of recursion
        // keep nesting from using up the call stack.
        std::vector<std::string> open;
        int elements = 0;
        do
        {
            // The list is empty only on the first pass, and this test lets nothing but a start tag
            // through then. The branches below can thus rely on front() and back().
            if (open.empty() && (end - position < 2 || ! isNameStart (position[1])))
                return "has no root element";
            if (position == end)
                return "is cut off before the end of <" + open.front() + ">";

            if (*position != '<')
            {
                // Text between elements: only its references need checking.
                while (position < end && *position != '<')
                    if (*position++ == '&')
                        if (auto problem = readReference (nullptr); ! problem.empty())
                            return problem;
                // In a do loop this goes to the condition at the bottom, which holds because text
                // is met only inside an open element.
                continue;
            }

            // Comments and CDATA sections must be tested before the plain "<!", which would match
            // them too and refuse them.
            if (startsWith ("<!--"))
            {
                if (auto problem = skipComment(); ! problem.empty())
                    return problem;
            }
            else if (startsWith ("<![CDATA["))
            {
                // Markup and '&' inside the section mean nothing, so it is skipped without
                // checking references.
                if (! skipPast ("]]>"))
                    return "is cut off inside a CDATA section";
            }
            else if (startsWith ("<?"))
            {
                return "holds a processing instruction";
            }
            else if (startsWith ("<!"))
            {
                return "holds a document type or a declaration";
            }
            else if (startsWith ("</"))
            {
                position += 2;
                const auto name = readName();
                skipSpace();
                if (position == end)
                    return "is cut off before the end of <" + open.front() + ">";
                // Only the innermost open element may be closed, and letter case counts. A space
                // before the name, as in "</ a>", leaves the name empty and fails here.
                if (*position != '>' || name != open.back())
                    return "has </" + name + "> where </" + open.back() + "> belongs";
                ++position;
                open.pop_back();
            }
            else
            {
                ++position;
                XmlTag tag;
                bool isEmptyElement = false;
                if (auto problem = readStartTag (tag, isEmptyElement); ! problem.empty())
                    return problem;

                // The root is at depth 1 and its children at 2. Taken before the push below, so an
                // empty element counts as a level too.
                const auto depth = static_cast<int> (open.size()) + 1;
                if (depth > limits.maximumDepth)
                    return "is nested deeper than " + std::to_string (limits.maximumDepth) + " levels";
                if (++elements > limits.maximumElements)
                    return "holds more than " + std::to_string (limits.maximumElements) + " elements";

                // The name is copied before the tag is moved from below; the other order could
                // leave an empty name on the list.
                if (! isEmptyElement)
                    open.push_back (tag.name);
                if (depth == 1)
                    document.root = std::move (tag);
                else if (depth == 2)
                    document.children.push_back (std::move (tag));
            }
        } while (! open.empty());
        return {};
    }
};
} // namespace

std::string readXml (const char* text, std::size_t length, XmlDocument& document, XmlLimits limits)
{
    // Null text is read as an empty one and ends as "holds no element".
    if (text == nullptr)
        length = 0;
    if (auto problem = checkCharacters (text, length); ! problem.empty())
        return problem;

    // Read into a local document, so a failure leaves the caller's as it was and a success
    // replaces it whole, with no children left from an earlier read.
    XmlDocument read;
    if (auto problem = Reader (text, length, limits).read (read); ! problem.empty())
        return problem;
    document = std::move (read);
    return {};
}

} // namespace orvalis
