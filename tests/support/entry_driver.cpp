#include "entry_driver.h"

#include "screen_fixture.h"

#include "app/navigator.h"
#include "pages/order_entry.h"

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

QString shownSnack(const Navigator &navigator) { return ScreenFixture::snackOf(&navigator); }
