#pragma once
// The picker's bill image: shown scaled to fit and centred, with the picked points marked;
// a left click on the image reports its position in pixels of the unscaled image.
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QVector>

class ImageLabel : public QLabel {
    Q_OBJECT

public:
    struct Marker {
        QString name;
        int x = 0;
        int y = 0;
    };

    explicit ImageLabel(QWidget* parent = nullptr);

    QVector<Marker> coords;
    QPixmap original_pixmap;  // null until an image is set
    QPixmap current_pixmap;
    double scale_factor = 1.0;
    QPoint offset;

    // Hides QLabel's: the base class is only given the scaled copy.
    void setPixmap(const QPixmap& pixmap);
    void update_display();
    void add_coord(const QString& field_name, int x, int y);
    // Drops the marker at `index` of `coords`, if there is one, and redraws.
    void remove_coord(int index);
    void clear_coords();

Q_SIGNALS:
    void clicked(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
