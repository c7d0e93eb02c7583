/*
 * Chooses and draws a cue line's status picture. statusFactsOf reads the trimmed table cells that
 * matter. statusPictureIndex turns them into one index, with later rules overriding earlier ones.
 * statusPicture paints that index with QPainter on a 16 by 16 grid scaled to the requested size.
 * Each private helper sets its own pen and brush, so the helpers do not depend on call order.
 */
#include "app/StatusPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "core/Helpers.h"
#include "show/CueTable.h"

namespace tessaly {

StatusFacts statusFactsOf(const show::CueTable& table, int row) {
    using show::Col;
    StatusFacts f;
    // Cells are trimmed so that a padded cell still compares equal to the codes below.
    f.advance = table.cell(Col::Advance, row).trimmed();
    f.xfade = table.cell(Col::XFade, row).trimmed();
    f.type = table.cell(Col::CueType, row).trimmed();
    f.fileName = table.cell(Col::FileName, row).trimmed();
    f.cueAction = table.cell(Col::CueAction, row).trimmed();
    f.autoPlay = table.cell(Col::AutoPlay, row).trimmed();
    f.timeLine = table.flag(Col::TimeLine, row);
    return f;
}

int statusPictureIndex(const StatusFacts& f, bool buildStatic) {
    using namespace StatusPicture;
    const QString sound = QStringLiteral("2");
    // Each test below may overwrite picture, so a later match wins over an earlier one.
    int picture = None;
    if (f.advance == QLatin1String("2") || f.advance == QLatin1String("8"))
        picture = AdvanceAtStart;
    if (f.xfade == QLatin1String("1") && f.type == sound)
        picture = XFadeSound;
    if (f.xfade == QLatin1String("1") &&
        (f.type == QLatin1String("4") || f.type == QLatin1String("5")))
        picture = XFadeVideo;
    if (f.fileName == QLatin1String("0") || f.cueAction == QLatin1String("5"))
        picture = buildStatic ? WaitCueStatic : WaitCue;
    // Example: xfade 1, type 2 and auto play 1 first pick XFadeSound, then end on AutoPlay.
    if (f.autoPlay == QLatin1String("1"))
        picture = buildStatic ? AutoPlayStatic : AutoPlay;
    if (f.timeLine)
        picture = TimeLine;
    // Types compare as text, so type 10 is below 2 and counts as sound here, while type 3 is above
    // it. Advance 11 with a type at or below 2 matches neither of the last two rules and keeps the
    // earlier choice.
    if ((f.advance == QLatin1String("5") || f.advance == QLatin1String("11")) &&
        QString::compare(f.type, sound) > 0)
        picture = AdvanceAtLoad;
    // Only advance 5 has a sound variant.
    if (f.advance == QLatin1String("5") && QString::compare(f.type, sound) <= 0)
        picture = AdvanceAtLoadSound;
    return picture;
}

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled. Strong colours with a
// dark edge read on the light, dark and black schemes alike.
const QColor kEdge(20, 20, 20);
const QColor kGreen(40, 200, 70);
const QColor kAmber(255, 176, 0);
const QColor kSky(70, 170, 255);
const QColor kOrange(255, 120, 30);
const QColor kMagenta(230, 70, 220);
const QColor kYellow(255, 225, 40);
const QColor kGrey(150, 150, 150);

QPen edgePen(qreal width = 1.2) {
    return QPen(kEdge, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A line with a dark rim so it stands out on any background.
void rimmedLine(QPainter& p, QPointF a, QPointF b, const QColor& color, qreal width) {
    // The dark stroke is 1.6 wider, which leaves 0.8 of rim on each side once the coloured stroke
    // is drawn over it.
    p.setPen(QPen(kEdge, width + 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

void crossFade(QPainter& p) {
    rimmedLine(p, {2, 13}, {14, 3}, kOrange, 2.4); // coming in
    rimmedLine(p, {2, 3}, {14, 13}, kSky, 2.4);    // going out
}

void videoFrame(QPainter& p) {
    p.setPen(QPen(kMagenta, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.8, 0.8, 14.4, 14.4), 2, 2);
}

void hourglass(QPainter& p, bool filled) {
    QPolygonF glass;
    // The outline passes through the centre twice, so one polygon draws both bulbs of the glass.
    glass << QPointF(3, 1.5) << QPointF(13, 1.5) << QPointF(8, 8) << QPointF(13, 14.5)
          << QPointF(3, 14.5) << QPointF(8, 8);
    p.setPen(edgePen());
    p.setBrush(filled ? QBrush(kAmber) : QBrush(Qt::NoBrush));
    // The empty glass replaces the dark edge with a grey outline.
    if (!filled)
        p.setPen(QPen(kGrey, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(glass);
}

void playTriangle(QPainter& p, bool enabled) {
    QPolygonF tri;
    tri << QPointF(3, 1.5) << QPointF(14.5, 8) << QPointF(3, 14.5);
    if (enabled) {
        p.setPen(edgePen());
        p.setBrush(kGreen);
        p.drawPolygon(tri);
        return;
    }
    // Auto play held back in Build/Static: an outline, struck through.
    p.setPen(QPen(kGreen, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(tri);
    // The strike runs corner to corner across the outline.
    rimmedLine(p, {2, 2}, {14, 14}, kGrey, 1.6);
}

void chevrons(QPainter& p) {
    // The first chevron spans x 1.5 to 8 and the second 8 to 14.5, so they touch at x = 8.
    for (qreal x : {1.5, 8.0}) {
        QPolygonF c;
        c << QPointF(x, 2) << QPointF(x + 6.5, 8) << QPointF(x, 14);
        p.setPen(edgePen());
        p.setBrush(kSky);
        p.drawPolygon(c);
    }
}

void clockFace(QPainter& p) {
    p.setPen(edgePen());
    p.setBrush(kYellow);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(kEdge, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
    p.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
}

void loadArrow(QPainter& p, const QColor& color) {
    QPolygonF arrow;
    arrow << QPointF(5.5, 1) << QPointF(10.5, 1) << QPointF(10.5, 6) << QPointF(14, 6)
          << QPointF(8, 11.5) << QPointF(2, 6) << QPointF(5.5, 6);
    p.setPen(edgePen());
    p.setBrush(color);
    p.drawPolygon(arrow);
    p.setPen(QPen(kEdge, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 14.3), QPointF(14, 14.3));
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 14.3), QPointF(14, 14.3));
}

} // namespace

QPixmap statusPicture(int index, int size, qreal devicePixelRatio) {
    // Example: size 16 at ratio 1.5 gives a 24-pixel pixmap, which the ratio still makes 16
    // logical pixels. The pixmap is at least one pixel in size.
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    QPixmap pm(pixels, pixels);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    // None, and any other index out of range, gives a transparent square.
    if (index < 0 || index >= StatusPicture::Count)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales the 16-unit grid to size logical pixels; with the device ratio set, the painter works
    // in logical units.
    p.scale(size / 16.0, size / 16.0);
    using namespace StatusPicture;
    switch (index) {
    case XFadeSound:
        crossFade(p);
        break;
    case XFadeVideo:
        videoFrame(p);
        // Shrinks the cross to 75 % about the centre (8, 8) so it sits inside the frame: (2, 13)
        // lands at (3.5, 11.75).
        p.translate(8, 8);
        p.scale(0.75, 0.75);
        p.translate(-8, -8);
        crossFade(p);
        break;
    case WaitCue:
    case WaitCueStatic:
        hourglass(p, index == WaitCue);
        break;
    case AutoPlay:
    case AutoPlayStatic:
        playTriangle(p, index == AutoPlay);
        break;
    case AdvanceAtStart:
        chevrons(p);
        break;
    case TimeLine:
        clockFace(p);
        break;
    case AdvanceAtLoad:
        loadArrow(p, kMagenta);
        break;
    case AdvanceAtLoadSound:
        loadArrow(p, kOrange);
        break;
    default:
        break;
    }
    return pm;
}

} // namespace tessaly
