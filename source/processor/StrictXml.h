#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orvalis
{

// The small XML reader that saved states and preset files go through. It
// accepts only complete, well-formed documents in UTF-8 and never recurses,
// so a document cut off anywhere, nested without end or stuffed with
// processing instructions or a document type is refused as a whole rather
// than read in part. Only the root and its direct children are kept: that is
// all a state holds; deeper elements are checked and dropped.
struct XmlTag
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // values with references resolved

    const std::string* attribute (const std::string& attributeName) const;
};

struct XmlDocument
{
    XmlTag root;
    std::vector<XmlTag> children;
};

struct XmlLimits
{
    int maximumDepth = 16;      // the root is depth 1
    int maximumElements = 1024; // every element, at any depth
};

// Empty on success, otherwise what is wrong, in words for a message.
std::string readXml (const char* text, std::size_t length, XmlDocument& document, XmlLimits limits = {});

} // namespace orvalis
