#include "app/routes.h"

#include "models/order_type.h"
#include "models/route_args.h"
#include "models/user.h"
#include "pages/AboutOptionPage.h"
#include "pages/SwitchAccountPage.h"
#include "pages/billing_list.h"
#include "pages/change_password.h"
#include "pages/checkout/checkout.h"
#include "pages/create_estimate.h"
#include "pages/create_expense.h"
#include "pages/create_party.h"
#include "pages/create_product.h"
#include "pages/create_purchase.h"
#include "pages/create_sale.h"
#include "pages/create_sale_return.h"
#include "pages/expense.h"
#include "pages/home.h"
#include "pages/online_order_list.h"
#include "pages/party_credit.h"
#include "pages/party_list.h"
#include "pages/preferences_page.h"
#include "pages/report_table.h"
#include "pages/reports.h"
#include "pages/search_result.h"
#include "pages/set_pin.h"
#include "pages/sign_in.h"
#include "pages/splash.h"

// How a screen plugs in: a line in the table with a factory that builds the screen from
// its argument, and include the screen's header above. For example:
//     {"/sign-in", [](const std::any &) { return std::make_unique<SignInPage>(); }},
//     {"/create-product", [](const std::any &a) {
//          return std::make_unique<CreateProduct>(requiredArgument<CreateProductArgs>(a)); }},
// requiredArgument / optionalArgument refuse a missing or mistyped argument, which refuses the push. Routes
// without an argument ignore whatever is pushed with them. Keep the order: names are compared top to bottom.
// The splash screen is built by buildSplashScreen() below.

const std::vector<Route> &routeTable()
{
    static const std::vector<Route> table = {
        {"/sign-in", [](const std::any &) { return std::make_unique<SignInPage>(); }},

        {"/home", [](const std::any &) { return std::make_unique<HomePage>(); }},

        {"/create-product",
         [](const std::any &a) {
             return std::make_unique<CreateProduct>(requiredArgument<CreateProductArgs>(a));
         }},

        {"/party_list", [](const std::any &) { return std::make_unique<PartyListPage>(); }},

        {"/search-product-list-screen",
         [](const std::any &a) {
             return std::make_unique<SearchProductListScreen>(requiredArgument<ProductListPageArgs>(a));
         }},

        {"about", [](const std::any &) { return std::make_unique<AboutOptionPage>(); }},

        {"/reports_page", [](const std::any &) { return std::make_unique<ReportsPage>(); }},

        {"/expense", [](const std::any &) { return std::make_unique<ExpensePage>(); }},

        {"default-preferences", [](const std::any &) { return std::make_unique<DefaultPreferences>(); }},

        {"/onlineorder_list", [](const std::any &) { return std::make_unique<OnlineOrderList>(); }},

        {"/create_expense",
         [](const std::any &a) { return std::make_unique<CreateExpensePage>(optionalArgument<QString>(a)); }},

        {"/create_party",
         [](const std::any &a) {
             return std::make_unique<CreatePartyPage>(requiredArgument<CreatePartyArguments>(a));
         }},

        {"/create_sale",
         [](const std::any &a) {
             return std::make_unique<CreateSale>(
                 optionalArgument<BillingPageArgs>(a).value_or(BillingPageArgs{}));
         }},

        {"/create_estimate",
         [](const std::any &a) {
             return std::make_unique<CreateEstimate>(requiredArgument<EstimateBillingPageArgs>(a));
         }},

        {"/create_purchase",
         [](const std::any &a) {
             return std::make_unique<CreatePurchase>(optionalArgument<BillingPageArgs>(a));
         }},

        {"/checkout",
         [](const std::any &a) {
             return std::make_unique<CheckoutPage>(requiredArgument<CheckoutPageArgs>(a));
         }},

        {"/create_sale_return", [](const std::any &) { return std::make_unique<CreateSaleReturn>(); }},

        {"Switch_Account", [](const std::any &) { return std::make_unique<SwitchAccountPage>(); }},

        {"/party_credit",
         [](const std::any &a) {
             return std::make_unique<PartyCreditPage>(requiredArgument<ScreenArguments>(a));
         }},

        {"changepassword",
         [](const std::any &a) { return std::make_unique<ChangePassword>(optionalArgument<User>(a)); }},

        {"/billing-list",
         [](const std::any &a) {
             return std::make_unique<BillingListScreen>(requiredArgument<OrderType>(a));
         }},

        {"set-pin",
         [](const std::any &a) { return std::make_unique<SetPinPage>(requiredArgument<bool>(a)); }},

        {"/table_page",
         [](const std::any &a) { return std::make_unique<ReportTable>(requiredArgument<tableArg>(a)); }},
    };
    return table;
}

std::unique_ptr<QWidget> buildSplashScreen() { return std::make_unique<SplashScreen>(); }

std::unique_ptr<QWidget> buildRoute(const QString &name, const std::any &argument)
{
    for (const Route &route : routeTable())
        if (route.name == name)
            return route.build(argument);
    return buildSplashScreen();
}
