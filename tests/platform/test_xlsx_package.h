/*
 * Turns a map of part names and contents into a zip file that a workbook reader can open, and
 * reads single parts back. A test takes the map from minimalXlsx, replaces or removes parts, and
 * passes it to writeZip. Nothing checks the contents, so broken XML gets into the file as given.
 */
#pragma once
// Builds small xlsx packages part by part, for the cases no spreadsheet program writes.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

namespace kivtest {

using XlsxParts = QMap<QString, QByteArray>;  // part name -> content; an empty content drops it

inline QByteArray sheetXml(const QByteArray& sheetData)
{
    // The rows are pasted in unescaped; text with & or < must be escaped by the caller unless the
    // fault is wanted.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

inline QByteArray sharedStringsXml(const QByteArray& items)
{
    return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
}

// A minimal workbook: one sheet at xl/worksheets/sheet1.xml, shared strings, no styles.
inline XlsxParts minimalXlsx(const QByteArray& sheetData)
{
    XlsxParts parts;
    // No part types are declared, so a reader has to find its way through the relationships: .rels
    // leads to the workbook, and rId1 there leads to the sheet, relative to xl/.
    parts["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    parts["_rels/.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    // Cells refer to these by position, 0 and 1; an index of 2 is out of range.
    parts["xl/sharedStrings.xml"] = sharedStringsXml("<si><t>s0</t></si><si><t>s1</t></si>");
    parts["xl/worksheets/sheet1.xml"] = sheetXml(sheetData);
    return parts;
}

inline bool writeZip(const QString& path, const XlsxParts& parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The map is sorted by name, so entries land in that order and not in the order they were set.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        QuaZipFile f(&zip);
        // A short write counts as failure too.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())) || f.write(it.value()) != it.value().size())
            return false;
        // The archive takes one entry at a time, so this one must be closed before the next is
        // opened.
        f.close();
    }
    zip.close();
    // Closing writes the archive's directory, so the error state is final only after it.
    return zip.getZipError() == UNZ_OK;
}

// The content of one part of a package, empty when it is missing.
inline QByteArray readZipPart(const QString& path, const QString& part)
{
    QuaZip zip(path);
    // An unreadable archive, an absent part and an empty one all return the same empty array.
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(part))
        return QByteArray();
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

}  // namespace kivtest
