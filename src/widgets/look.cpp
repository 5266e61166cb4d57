#include "widgets/look.h"

#include "widgets/helpers.h"

namespace look {

QLabel *textLabel(const QString &text, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    return plainLabel(text, pixelSize, weight, parent);
}

} // namespace look
