#include "pages/create_sale_return.h"

namespace {

EntryRules saleReturnRules()
{
    EntryRules rules;
    rules.orderType = OrderType::saleReturn;
    rules.cardType = QStringLiteral("sale");
    rules.keepZeroPicked = true;
    rules.discountDialog = DiscountDialogKind::saleReturn;
    return rules;
}

} // namespace

CreateSaleReturn::CreateSaleReturn(QWidget *parent)
    : OrderEntryPage(QStringLiteral("Sales Return"), saleReturnRules(), parent)
{
    setObjectName(QStringLiteral("CreateSaleReturn"));
    _Order.id = QStringLiteral("0");
    _Order.tableNo = QStringLiteral("-1");

    setCameraButtons();
    mountContent();
}
