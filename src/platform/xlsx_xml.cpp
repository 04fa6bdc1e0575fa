/*
 * Walks an XML part held in memory from tag to tag with one pointer, p_, that moves forwards.
 * next() reports one start or end tag per call; on a start tag the caller may read the attributes
 * and then take text() or skip(), which both run to the element's end. open_ holds the names of
 * the elements still unclosed and serves to match end tags, to measure depth and to notice a
 * truncated document. Names and attribute values are views into bytes_, and entities are decoded
 * when a value is asked for. Errors leave as an Unreadable exception.
 */
#include "platform/xlsx_xml.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace kiv {
namespace xlsx {

namespace {

constexpr std::size_t kMaxDepth = 256;  // real parts nest a dozen deep

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsWith(const char* p, const char* end, const char* prefix)
{
    // The length is compared first, so memcmp never reads past end when the input stops in the
    // middle of a marker.
    const std::size_t n = std::strlen(prefix);
    return std::size_t(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

const char* find(const char* p, const char* end, const char* needle)
{
    const std::size_t n = std::strlen(needle);
    const char* hit = std::search(p, end, needle, needle + n);
    return hit == end ? nullptr : hit;
}

void appendUtf8(std::string& out, char32_t c)
{
    // The caller has already refused surrogates and values above 0x10FFFF, so four bytes are
    // enough. U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string_view localPart(std::string_view qname)
{
    const std::size_t colon = qname.rfind(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

}  // namespace

void fail(const QString& reason)
{
    throw Unreadable{reason};
}

XmlScanner::XmlScanner(const QByteArray& bytes, const QString& part) : bytes_(bytes), part_(part)
{
    // A UTF-16 byte order mark means the whole part is converted to UTF-8 first, since the scanner
    // compares single bytes. The pointers below must be taken after this, because the conversion
    // replaces the buffer.
    if (bytes_.startsWith("\xFF\xFE") || bytes_.startsWith("\xFE\xFF"))
        bytes_ = QTextCodec::codecForUtfText(bytes_)->toUnicode(bytes_).toUtf8();
    begin_ = bytes_.constData();
    p_ = begin_;
    end_ = begin_ + bytes_.size();
    if (startsWith(p_, end_, "\xEF\xBB\xBF"))
        p_ += 3;
}

void XmlScanner::error(const QString& what) const
{
    const int line = 1 + int(std::count(begin_, std::min(p_, end_), '\n'));
    fail(QStringLiteral("“%1”的XML格式有误：%2（第%3行）").arg(part_, what).arg(line));
}

std::string_view XmlScanner::readName()
{
    const char* s = p_;
    while (p_ < end_ && !isSpace(*p_) && *p_ != '/' && *p_ != '>' && *p_ != '=' && *p_ != '<' &&
           *p_ != '"' && *p_ != '\'')
        ++p_;
    // An empty name is an error, so a caller of readName can rely on p_ having moved, and the
    // attribute loop cannot stand still.
    if (p_ == s)
        error(p_ >= end_ ? QStringLiteral("文档不完整") : QStringLiteral("缺少名称"));
    return std::string_view(s, std::size_t(p_ - s));
}

void XmlScanner::readStartTag()
{
    ++p_;  // '<'
    qname_ = readName();
    name_ = localPart(qname_);
    // The list describes the latest start tag read, and text() and skip() read those of child
    // elements too. Attributes must therefore be fetched before either is called or the scanner
    // moves on.
    attributes_.clear();
    for (;;) {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        if (p_ >= end_)
            error(QStringLiteral("文档不完整"));
        if (*p_ == '>') {
            ++p_;
            // With 256 elements open the next one is refused. Empty elements are not counted, as
            // they never enter open_.
            if (open_.size() >= kMaxDepth)
                error(QStringLiteral("元素嵌套过深"));
            open_.push_back(qname_);
            break;
        }
        if (*p_ == '/') {
            if (p_ + 1 >= end_ || p_[1] != '>')
                error(QStringLiteral("标签未正确结束"));
            p_ += 2;
            // An empty element is not pushed onto open_; the flag stands for its end tag, which
            // next() then reports without reading further input.
            pendingEnd_ = true;
            break;
        }
        const std::string_view attrName = readName();
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        if (p_ >= end_ || *p_ != '=')
            error(QStringLiteral("属性缺少“=”"));
        ++p_;
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
            error(QStringLiteral("属性值缺少引号"));
        const char quote = *p_++;
        // Searching for the same quote character lets a value contain the other kind, and also ">"
        // or "/", without ending the tag early.
        const char* close = static_cast<const char*>(std::memchr(p_, quote, std::size_t(end_ - p_)));
        if (!close)
            error(QStringLiteral("文档不完整"));
        const std::string_view value(p_, std::size_t(close - p_));
        if (value.find('<') != std::string_view::npos)
            error(QStringLiteral("属性值含有“<”"));
        // Stored undecoded, so attributes that nobody asks for cost no decoding or copying.
        attributes_.push_back({attrName, value});
        p_ = close + 1;
    }
    start_ = true;
}

void XmlScanner::readEndTag()
{
    p_ += 2;  // "</"
    qname_ = readName();
    name_ = localPart(qname_);
    while (p_ < end_ && isSpace(*p_))
        ++p_;
    if (p_ >= end_ || *p_ != '>')
        error(QStringLiteral("标签未正确结束"));
    ++p_;
    // Qualified names are compared, prefix included, so "</x:row>" does not close "<row>". The
    // message quotes at most 64 bytes of the name.
    if (open_.empty() || open_.back() != qname_)
        error(QStringLiteral("结束标签“%1”不匹配").arg(QString::fromUtf8(qname_.data(), int(std::min<std::size_t>(qname_.size(), 64)))));
    open_.pop_back();
    start_ = false;
}

void XmlScanner::skipMarkup()
{
    const char* close = nullptr;
    std::size_t closeLen = 0;
    if (startsWith(p_, end_, "<?")) {
        // The search starts behind the opening marker, so that its own characters cannot serve as
        // the end: "<!-->" does not count as a finished comment.
        close = find(p_ + 2, end_, "?>");
        closeLen = 2;
    } else if (startsWith(p_, end_, "<!--")) {
        close = find(p_ + 4, end_, "-->");
        closeLen = 3;
    } else if (startsWith(p_, end_, "<![CDATA[")) {
        close = find(p_ + 9, end_, "]]>");
        closeLen = 3;
    } else if (startsWith(p_, end_, "<!DOCTYPE")) {
        fail(QStringLiteral("“%1”含有DTD，已拒绝").arg(part_));
    } else {
        error(QStringLiteral("无法识别的标记"));
    }
    if (!close)
        error(QStringLiteral("文档不完整"));
    p_ = close + closeLen;
}

// Copies raw in runs up to the next "&" or CR and decodes in a single pass. Output is not looked
// at again, so "&amp;lt;" gives the text "&lt;" and not "<".
void XmlScanner::appendDecoded(std::string& out, std::string_view raw) const
{
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t special = raw.find_first_of("&\r", i);
        if (special == std::string_view::npos) {
            out.append(raw.data() + i, raw.size() - i);
            return;
        }
        out.append(raw.data() + i, special - i);
        if (raw[special] == '\r') {
            // Line ends read as "\n", as XML prescribes; a kept CR comes as &#13; or _x000D_.
            out += '\n';
            i = special + 1;
            if (i < raw.size() && raw[i] == '\n')
                ++i;
            continue;
        }
        const std::size_t semi = raw.find(';', special);
        // The distance limit keeps a stray "&" from pairing with a semicolon far behind it. The
        // longest reference without leading zeros, "&#x10FFFF;", has its semicolon 9 characters
        // on.
        if (semi == std::string_view::npos || semi - special > 12)
            error(QStringLiteral("“&”后不是实体"));
        const std::string_view entity = raw.substr(special + 1, semi - special - 1);
        if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "amp") {
            out += '&';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            char32_t code = 0;
            if (digits.empty())
                error(QStringLiteral("字符引用无效"));
            for (const char c : digits) {
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0)
                    error(QStringLiteral("字符引用无效"));
                // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A. Checking the range after
                // each digit also keeps code from overflowing, however many digits follow.
                code = code * (hex ? 16 : 10) + char32_t(d);
                if (code > 0x10FFFF)
                    error(QStringLiteral("字符引用无效"));
            }
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
                error(QStringLiteral("字符引用无效"));
            appendUtf8(out, code);
        } else {
            error(QStringLiteral("未知的实体“&%1;”").arg(QString::fromUtf8(entity.data(), int(entity.size()))));
        }
        i = semi + 1;
    }
}

bool XmlScanner::next()
{
    // The second half of an empty element: name_ still holds its name from the start tag, so
    // isEnd() matches without any more work.
    if (pendingEnd_) {
        pendingEnd_ = false;
        start_ = false;
        return true;
    }
    for (;;) {
        const char* lt = static_cast<const char*>(std::memchr(p_, '<', std::size_t(end_ - p_)));
        if (!lt) {
            p_ = end_;
            // Running out of tags is a normal end only when each opened element has been closed;
            // otherwise the part is cut short.
            if (!open_.empty())
                error(QStringLiteral("文档不完整"));
            return false;
        }
        p_ = lt;
        if (p_ + 1 >= end_)
            error(QStringLiteral("文档不完整"));
        if (p_[1] == '/') {
            readEndTag();
            return true;
        }
        if (p_[1] == '!' || p_[1] == '?') {
            skipMarkup();
            continue;
        }
        readStartTag();
        return true;
    }
}

std::string XmlScanner::attribute(std::string_view qualifiedName) const
{
    std::string out;
    for (const Attribute& a : attributes_) {
        if (a.name == qualifiedName) {
            appendDecoded(out, a.rawValue);
            break;
        }
    }
    return out;
}

QString XmlScanner::attributeText(std::string_view qualifiedName) const
{
    const std::string v = attribute(qualifiedName);
    return QString::fromUtf8(v.data(), int(v.size()));
}

QString XmlScanner::relationshipId() const
{
    for (const Attribute& a : attributes_) {
        // The prefix is required: "r:id" matches, a plain "id" or "sheetId" does not. "xmlns:id"
        // is passed by because it declares a prefix named id.
        const std::size_t colon = a.name.find(':');
        if (colon != std::string_view::npos && colon > 0 && a.name.substr(colon + 1) == "id" &&
            a.name.substr(0, colon) != "xmlns") {
            std::string out;
            appendDecoded(out, a.rawValue);
            return QString::fromUtf8(out.data(), int(out.size()));
        }
    }
    return QString();
}

QString XmlScanner::text()
{
    const std::string t = textUtf8();
    return QString::fromUtf8(t.data(), int(t.size()));
}

std::string XmlScanner::textUtf8()
{
    if (pendingEnd_) {
        pendingEnd_ = false;
        start_ = false;
        return std::string();
    }
    // The current element is already in open_, so its own text is found where the size equals
    // depth, and its end tag brings the size below depth. "<t>a<b>x</b>c</t>" gives "ac".
    const std::size_t depth = open_.size();
    std::string out;
    for (;;) {
        const char* lt = static_cast<const char*>(std::memchr(p_, '<', std::size_t(end_ - p_)));
        if (!lt) {
            p_ = end_;
            error(QStringLiteral("文档不完整"));
        }
        if (open_.size() == depth)
            appendDecoded(out, std::string_view(p_, std::size_t(lt - p_)));
        p_ = lt;
        if (p_ + 1 >= end_)
            error(QStringLiteral("文档不完整"));
        if (p_[1] == '/') {
            readEndTag();
            if (open_.size() < depth)
                break;
        } else if (startsWith(p_, end_, "<![CDATA[")) {
            const char* close = find(p_ + 9, end_, "]]>");
            if (!close)
                error(QStringLiteral("文档不完整"));
            if (open_.size() == depth) {
                for (const char* c = p_ + 9; c < close; ++c) {
                    if (*c != '\r')
                        out += *c;
                    else if (c + 1 == close || c[1] != '\n')
                        out += '\n';
                }
            }
            p_ = close + 3;
        } else if (p_[1] == '!' || p_[1] == '?') {
            skipMarkup();
        } else {
            readStartTag();
            pendingEnd_ = false;  // an empty child element: nothing to pass over
        }
    }
    return out;
}

void XmlScanner::skip()
{
    if (pendingEnd_) {
        pendingEnd_ = false;
        start_ = false;
        return;
    }
    const std::size_t depth = open_.size();
    while (open_.size() >= depth) {
        if (!next())
            error(QStringLiteral("文档不完整"));
        // An empty child never entered open_, so its pending end can be dropped. Were it kept
        // after the loop, the next call to next() would report a wrong end tag.
        pendingEnd_ = false;
    }
}

}  // namespace xlsx
}  // namespace kiv
