#include "entry_driver.h"

#include "app/navigator.h"
#include "app/routes.h"
#include "pages/order_entry.h"
#include "services/global.h"
#include "widgets/snack_bar.h"

#include <QTest>

namespace {

[[nodiscard]] QCoro::Task<> finishPick(OrderEntryPage *page, bool *done)
{
    co_await page->addManually();
    *done = true;
}

} // namespace

bool pickWith(Navigator &navigator, OrderEntryPage *page, QList<Product> picked)
{
    bool done = false;
    auto task = finishPick(page, &done);
    if (!QTest::qWaitFor(
            [&] { return navigator.topRouteName() == QLatin1String("/search-product-list-screen"); }))
        return false;
    navigator.pop(std::move(picked));
    return QTest::qWaitFor([&done] { return done; });
}

QString shownSnack(const Navigator &navigator)
{
    auto *host = navigator.findChild<SnackBarHost *>();
    return host ? host->currentText() : QString();
}

std::unique_ptr<Navigator> mountedNavigator(QSize size)
{
    auto navigator = std::make_unique<Navigator>();
    navigator->setRouteFactory(&buildRoute);
    navigator->resize(size);
    navigator->show();
    globalServices().navigatorKey->current = navigator.get();
    return navigator;
}
