#include "app/assets.h"

#include <QtCore/qglobal.h>

// At global scope: the registration function is declared where the resource compiler defined it.
static int registerAssets()
{
    Q_INIT_RESOURCE(assets);
    return 1;
}

void ensureAssets()
{
    static const int registered = registerAssets();
    Q_UNUSED(registered);
}
