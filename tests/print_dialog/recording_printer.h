#pragma once
// A printer layer that logs every call in order, measures text by a simple rule and fails
// the calls a test names, so tests can pin what a job asks of the printer.
#include "platform/printing.h"
#include "tables/error.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>

namespace kivtest {

class RecordingPrinter : public kiv::PrinterSystem {
public:
    RecordingPrinter() { kiv::PrinterSystem::install(this); }
    ~RecordingPrinter() override { kiv::PrinterSystem::install(nullptr); }

    QStringList printers{QStringLiteral("打印机A"), QStringLiteral("打印机B")};
    QString defaultName = QStringLiteral("打印机A");
    QHash<QString, int> dpi{{QStringLiteral("打印机A"), 600}, {QStringLiteral("打印机B"), 300}};
    // Calls ("openPrinter", "startPage", "textOut" ...) that throw; "enumPrinters" and
    // "defaultPrinter" too. A printer name in failingPrinters fails openPrinter and createDC.
    QSet<QString> failing;
    QSet<QString> failingPrinters;
    // textOut throws for this text only (a drawing call failing for one cell).
    QString failingText;

    QStringList log;
    // Called with each call's name once it is logged (checks of what holds meanwhile).
    std::function<void(const QString& call)> onCall;
    QHash<QString, int> orientations;  // what setPageOrientation left, per printer

    // Width of a text: 10 pixels a character in 宋体, 13 in any other face.
    static int widthIn(const QString& face, const QString& text)
    {
        return text.toUcs4().size() * (face == QStringLiteral("宋体") ? 10 : 13);
    }

    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : log) n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Only the calls whose log line starts with one of these words.
    QStringList only(const QStringList& words) const
    {
        QStringList out;
        for (const QString& l : log)
            for (const QString& w : words)
                if (l == w || l.startsWith(w + QLatin1Char(' '))) {
                    out << l;
                    break;
                }
        return out;
    }

    QStringList enumPrinters() override
    {
        check(QStringLiteral("enumPrinters"));
        return printers;
    }
    QString defaultPrinter() override
    {
        check(QStringLiteral("defaultPrinter"));
        return defaultName;
    }
    Handle openPrinter(const QString& name, bool fullAccess) override
    {
        log << QStringLiteral("openPrinter %1 %2").arg(name, fullAccess ? "full" : "default");
        check(QStringLiteral("openPrinter"));
        if (!printers.contains(name) || failingPrinters.contains(name)) throw kiv::Error(QStringLiteral("无法打开打印机"));
        const Handle h = next_++;
        printerOf_[h] = name;
        return h;
    }
    int pageOrientation(Handle p) override
    {
        log << QStringLiteral("pageOrientation");
        return orientations.value(printerOf_.value(p), kiv::DMORIENT_PORTRAIT);
    }
    void setPageOrientation(Handle p, int o) override
    {
        log << QStringLiteral("setPageOrientation %1").arg(o);
        check(QStringLiteral("setPageOrientation"));
        orientations[printerOf_.value(p)] = o;
    }
    void closePrinter(Handle) override
    {
        log << QStringLiteral("closePrinter");
        check(QStringLiteral("closePrinter"));
    }
    Handle createDC(const QString& name) override
    {
        log << QStringLiteral("createDC %1").arg(name);
        check(QStringLiteral("createDC"));
        if (!printers.contains(name) || failingPrinters.contains(name)) throw kiv::Error(QStringLiteral("无法连接打印机"));
        const Handle h = next_++;
        printerOf_[h] = name;
        return h;
    }
    void deleteDC(Handle) override
    {
        log << QStringLiteral("deleteDC");
        check(QStringLiteral("deleteDC"));
    }
    int logPixelsX(Handle dc) override
    {
        log << QStringLiteral("logPixelsX");
        check(QStringLiteral("logPixelsX"));
        return dpi.value(printerOf_.value(dc), 600);
    }
    Handle createFont(const QString& face, int height, int weight) override
    {
        const QString name = QStringLiteral("F%1").arg(++fontsInDocument_);
        log << QStringLiteral("createFont %1 %2 %3 -> %4").arg(face).arg(height).arg(weight).arg(name);
        check(QStringLiteral("createFont"));
        const Handle h = next_++;
        fontFace_[h] = face;
        fontName_[h] = name;
        return h;
    }
    void deleteFont(Handle f) override
    {
        log << QStringLiteral("deleteFont %1").arg(fontName_.value(f));
        check(QStringLiteral("deleteFont"));
    }
    void selectFont(Handle, Handle f) override
    {
        log << QStringLiteral("selectFont %1").arg(fontName_.value(f));
        check(QStringLiteral("selectFont"));
        selected_ = f;
    }
    void startDoc(Handle, const QString& name) override
    {
        log << QStringLiteral("startDoc %1").arg(name);
        fontsInDocument_ = 0;  // F1, F2 ... count within one document
        check(QStringLiteral("startDoc"));
    }
    void startPage(Handle) override
    {
        log << QStringLiteral("startPage");
        check(QStringLiteral("startPage"));
    }
    void endPage(Handle) override
    {
        log << QStringLiteral("endPage");
        check(QStringLiteral("endPage"));
    }
    void endDoc(Handle) override
    {
        log << QStringLiteral("endDoc");
        check(QStringLiteral("endDoc"));
    }
    void textOut(Handle, int x, int y, const QString& text) override
    {
        log << QStringLiteral("textOut %1 %2 %3 %4").arg(x).arg(y).arg(fontName_.value(selected_), text);
        check(QStringLiteral("textOut"));
        if (!failingText.isEmpty() && text == failingText) throw kiv::Error(QStringLiteral("绘制失败"));
    }
    int textExtent(Handle, const QString& text) override
    {
        const int w = widthIn(fontFace_.value(selected_), text);
        log << QStringLiteral("textExtent %1 %2 = %3").arg(fontName_.value(selected_), text).arg(w);
        check(QStringLiteral("textExtent"));
        return w;
    }

private:
    void check(const QString& call)
    {
        if (onCall) onCall(call);
        if (failing.contains(call)) throw kiv::Error(call + QStringLiteral(" 失败"));
    }

    Handle next_ = 1;
    Handle selected_ = 0;
    int fontsInDocument_ = 0;
    QHash<Handle, QString> printerOf_;
    QHash<Handle, QString> fontFace_;
    QHash<Handle, QString> fontName_;
};

}  // namespace kivtest

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
