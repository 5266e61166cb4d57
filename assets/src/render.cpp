// Renders the SVG sources of the screens' pictures into the PNG and JPEG files the resources hold.
// Usage: render <source.svg> <target.png|.jpeg> <width> <height> [background #rrggbb]
#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: render source.svg target width height [background]\n");
        return 2;
    }
    QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf"));
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    QImage image(QString(argv[3]).toInt(), QString(argv[4]).toInt(), QImage::Format_ARGB32_Premultiplied);
    image.fill(argc > 5 ? QColor(QString::fromLatin1(argv[5])) : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                           | QPainter::TextAntialiasing);
    svg.render(&painter);
    painter.end();
    const QString target = QString::fromLocal8Bit(argv[2]);
    return image.save(target, nullptr, target.endsWith(QLatin1String(".png")) ? -1 : 92) ? 0 : 1;
}
