#pragma once
// The XML pull scanner of the workbook reader. Workbook parts are machine-written and large
// (a 10,000-row sheet is some megabytes), and a general reader spends most of the time of an
// import on them; this one reads just what the parts use, strictly: elements and attributes
// with the predefined and numeric entities, CDATA, comments and processing instructions.
// A DTD is refused, so no entity can be declared.
#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace kiv {
namespace xlsx {

// Why a workbook cannot be read; the reader adds the file's name.
struct Unreadable {
    QString reason;
};

[[noreturn]] void fail(const QString& reason);

class XmlScanner {
public:
    // `part` names the part in error messages.
    XmlScanner(const QByteArray& bytes, const QString& part);

    // Advances to the next start or end tag (an empty element gives both); text between
    // tags is passed over. False at the end of the document.
    bool next();

    // The current tag, by local name (any namespace prefix ignored).
    bool isStart(std::string_view localName) const { return start_ && name_ == localName; }
    bool isEnd(std::string_view localName) const { return !start_ && name_ == localName; }

    // An attribute of the current start tag by its qualified name, entities decoded (UTF-8);
    // empty when absent.
    std::string attribute(std::string_view qualifiedName) const;
    QString attributeText(std::string_view qualifiedName) const;
    // The value of the prefixed "id" attribute (r:id, whatever the prefix).
    QString relationshipId() const;

    // On a start tag: the element's text, whitespace kept; child elements are passed over.
    // Leaves the scanner on the element's end tag.
    QString text();
    std::string textUtf8();
    // On a start tag: passes over the element; leaves the scanner on its end tag.
    void skip();

private:
    struct Attribute {
        std::string_view name;
        std::string_view rawValue;
    };

    [[noreturn]] void error(const QString& what) const;
    void readStartTag();
    void readEndTag();
    void skipMarkup();  // comments, CDATA, PIs, DOCTYPE (refused)
    void appendDecoded(std::string& out, std::string_view raw) const;
    void appendTextUntilTag(std::string& out);  // text and CDATA up to the next tag
    std::string_view readName();

    QByteArray bytes_;
    const char* begin_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    QString part_;
    bool start_ = false;
    bool pendingEnd_ = false;  // an empty element's end still to be reported
    std::string_view name_;      // local name of the current tag
    std::string_view qname_;     // qualified name of the current tag
    std::vector<Attribute> attributes_;
    std::vector<std::string_view> open_;  // qualified names of the open elements

public:
    XmlScanner(const XmlScanner&) = delete;  // the views point into bytes_
    XmlScanner& operator=(const XmlScanner&) = delete;
};

}  // namespace xlsx
}  // namespace kiv
