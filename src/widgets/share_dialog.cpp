#include "widgets/share_dialog.h"

#include <QDebug>

QCoro::Task<> openShareModal(QWidget *context, ShareHost &host, User user, bool saved)
{
    Q_UNUSED(context)
    Q_UNUSED(host)
    Q_UNUSED(user)
    qDebug() << "share dialog not available yet; saved:" << saved;
    co_return;
}
