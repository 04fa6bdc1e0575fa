#pragma once
// Scans for the picker tests, made here: a white page with dark squares at given inch
// positions, stored as BMP with the DPI pair its header states.
#include "platform/image_io.h"

#include <QByteArray>
#include <QFile>
#include <QPointF>
#include <QString>
#include <QVector>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kivtest {

// The header's pixels per metre, one per axis.
inline QByteArray withBmpDpi(QByteArray bmp, int dpiX, int dpiY)
{
    for (const auto& [at, dpi] : {std::pair<int, int>{38, dpiX}, {42, dpiY}}) {
        const quint32 perMetre = dpi == 0 ? 0 : quint32(std::lround(dpi / 0.0254));
        for (int i = 0; i < 4; ++i) bmp[at + i] = char((perMetre >> (8 * i)) & 0xFF);
    }
    return bmp;
}

inline QByteArray bmpScan(double widthInches, double heightInches, int dpiX, int dpiY,
                          const QVector<QPointF>& marksInches = {})
{
    cv::Mat page(int(std::lround(heightInches * dpiY)), int(std::lround(widthInches * dpiX)), CV_8UC3,
                 cv::Scalar::all(255));
    for (const QPointF& m : marksInches) {
        const cv::Point at(int(std::lround(m.x() * dpiX)), int(std::lround(m.y() * dpiY)));
        cv::rectangle(page, cv::Rect(at.x, at.y, dpiX / 10, dpiY / 10), cv::Scalar(40, 40, 200), cv::FILLED);
    }
    return withBmpDpi(kiv::encodeImageWithDpi(page, QStringLiteral("bmp"), 100), dpiX, dpiY);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace kivtest
