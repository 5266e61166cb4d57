// Expenses: the list, one expense, adding, editing and deleting.

#include "handlers/handlers.h"

#include "store/expense_store.h"

namespace vserver {

namespace {

Reply listExpenses(Context &ctx)
{
    return ok(Json{{"success", true}, {"allExpense", expense_store::list(ctx)}});
}

Json existing(Context &ctx, const std::string &id)
{
    auto expense = expense_store::find(ctx, id);
    if (!expense)
        throw HttpError(404, "Expense not found");
    return std::move(*expense);
}

Reply getExpense(Context &ctx)
{
    return ok(Json{{"success", true}, {"expense", existing(ctx, ctx.param("id"))}});
}

Reply addExpense(Context &ctx)
{
    const auto id = expense_store::insert(ctx, readExpenseFields(ctx.body()));
    Reply r = ok(Json{{"success", true}, {"expense", existing(ctx, id)}});
    r.status = 201;
    return r;
}

Reply updateExpense(Context &ctx)
{
    // the id in the path decides; the body's copy of it is not trusted
    const auto &id = ctx.param("id");
    if (!expense_store::replace(ctx, id, readExpenseFields(ctx.body())))
        throw HttpError(404, "Expense not found");
    return ok(Json{{"success", true}, {"expense", existing(ctx, id)}});
}

Reply deleteExpense(Context &ctx)
{
    if (!expense_store::remove(ctx, ctx.param("id")))
        throw HttpError(404, "Expense not found");
    return ok(Json{{"success", true}, {"message", "Expense deleted"}});
}

} // namespace

void registerExpenseRoutes(Router &router)
{
    router.get("/expense/all", listExpenses);
    router.get("/expense/:id", getExpense);
    router.post("/add/expense", addExpense);
    router.put("/update/expense/:id", updateExpense);
    router.del("/del/expense/:id", deleteExpense);
}

} // namespace vserver
