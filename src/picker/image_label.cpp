/*
 * Draws the bill scaled to the label with its markers on top, and maps clicks back to pixels of
 * the unscaled image. Changes to the image, the markers or the size go through update_display,
 * which starts again from original_pixmap, so neither scaling loss nor removed markers build up.
 * It leaves behind the scale_factor and offset that mousePressEvent needs to undo the drawing.
 */
#include "picker/image_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

ImageLabel::ImageLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(400, 200);
    // The shown pixmap is scaled to the label's size; without this its size hint would
    // follow the pixmap and the label could never shrink again.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void ImageLabel::setPixmap(const QPixmap& pixmap)
{
    original_pixmap = pixmap;
    current_pixmap = pixmap.copy();
    update_display();
}

void ImageLabel::update_display()
{
    // Markers added before there is an image stay in coords and appear once one is set.
    if (original_pixmap.isNull()) return;
    QPixmap scaled = original_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || scaled.width() == 0) return;
    // A 1000 x 800 image in a 600 x 400 label becomes 500 x 400: the factor is 0.5 and the offset
    // (50, 0).
    scale_factor = double(scaled.width()) / original_pixmap.width();
    offset = QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2);

    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    font.setPointSize(10);
    for (const Marker& m : coords) {
        const int sx = int(m.x * scale_factor);
        const int sy = int(m.y * scale_factor);
        painter.setPen(QPen(Qt::red, 3));
        painter.drawPoint(sx + 2, sy + 2);
        painter.setPen(QPen(Qt::red));
        painter.setFont(font);
        painter.drawText(QPoint(sx + 5, sy + 15), QStringLiteral("%1,%2").arg(m.x).arg(m.y));
    }
    // The pixmap must no longer be painted on when it is handed to the base class.
    painter.end();
    QLabel::setPixmap(scaled);
    current_pixmap = scaled;
}

void ImageLabel::add_coord(const QString& field_name, int x, int y)
{
    coords.push_back({field_name, x, y});
    update_display();
}

void ImageLabel::remove_coord(int index)
{
    if (index < 0 || index >= coords.size()) return;
    coords.remove(index);
    update_display();
}

void ImageLabel::clear_coords()
{
    coords.clear();
    update_display();
}

void ImageLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || original_pixmap.isNull()) return;
    const int ix = event->pos().x() - offset.x();
    const int iy = event->pos().y() - offset.y();
    // The margins around the centred image are not part of the bill, so clicks there are dropped.
    if (ix < 0 || ix >= current_pixmap.width() || iy < 0 || iy >= current_pixmap.height()) return;
    // With factor 0.5 and offset (50, 0), a click at (300, 200) is reported as (500, 400).
    Q_EMIT clicked(int(ix / scale_factor), int(iy / scale_factor));
}

void ImageLabel::resizeEvent(QResizeEvent* event)
{
    update_display();
    QLabel::resizeEvent(event);
}
