#include "widgets/add_discount_dialog.h"

#include "app/navigator.h"
#include "blocs/product/product_cubit.h"
#include "models/wire.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field.h"
#include "widgets/dialog_frame.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString notANumber = QStringLiteral("Enter a valid number");

bool isNullText(const std::optional<QString> &text)
{
    return !text || *text == QLatin1String("null") || text->isEmpty();
}

[[nodiscard]] QCoro::Task<std::optional<OrderItemInput>>
openDialog(Navigator *navigator, OrderItemInput line, const ProductService &service, DiscountDialogKind kind)
{
    if (!navigator || !line.product)
        co_return std::nullopt;
    QPointer<Navigator> nav(navigator);
    // A failure (logged where it was met) opens no dialog.
    std::optional<Product> catalogue = co_await ProductCubit::catalogueProduct(
        line.product->id.value_or(QString()), service);
    if (!nav || !catalogue)
        co_return std::nullopt;
    const std::any result = co_await nav->showDialog(
        std::make_unique<AddDiscountDialog>(line, *catalogue, kind), true);
    if (const auto *changed = std::any_cast<OrderItemInput>(&result))
        co_return *changed;
    co_return std::nullopt;
}

} // namespace

double gstRate(const Product &product)
{
    if (isNullText(product.GSTRate))
        return 0;
    return wire::numberOrZero(*product.GSTRate);
}

bool carriesGst(const Product &product) { return !isNullText(product.GSTRate); }

double currentBase(const Product &product)
{
    if (!product.baseSellingPrice || *product.baseSellingPrice == QLatin1String("null"))
        return product.sellingPrice;
    return wire::parseNumber(*product.baseSellingPrice).value_or(product.sellingPrice);
}

void _onSubtotalChange(Product &product, const QString &taxable, double taxableValue)
{
    const double igst = taxableValue * gstRate(product) / 100;
    product.baseSellingPrice = taxable;
    product.saleIGST = wire::twoDecimals(igst);
    product.saleCGST = wire::twoDecimals(igst / 2);
    product.saleSGST = wire::twoDecimals(igst / 2);
    product.sellingPrice = taxableValue + igst;
}

void _onTotalChange(Product &product, double total)
{
    const double base = total * 100 / (100 + gstRate(product));
    product.sellingPrice = total;
    product.baseSellingPrice = wire::numberText(base);
    product.saleIGST = wire::twoDecimals(total - base);
    product.saleCGST = wire::twoDecimals((total - base) / 2);
    product.saleSGST = wire::twoDecimals((total - base) / 2);
}

double newLineDiscount(double currentDiscount, double quantity, double oldBase, double newBase)
{
    return currentDiscount + quantity * (oldBase - newBase);
}

std::optional<DiscountOutcome> applyDiscount(const OrderItemInput &line, const QString &taxableText,
                                             const QString &totalText)
{
    DiscountOutcome out{false, line};
    if (!out.line.product)
        return out;
    Product &product = *out.line.product;
    const double discount = wire::numberOrZero(line.discountAmt);
    const double oldBase = currentBase(product);
    if (!taxableText.isEmpty()) {
        const std::optional<double> t = wire::parseStrictNumber(taxableText);
        if (!t)
            return std::nullopt;
        out.line.discountAmt = wire::twoDecimals(newLineDiscount(discount, line.quantity, oldBase, *t));
        _onSubtotalChange(product, taxableText, *t);
        out.changed = true;
    } else if (!totalText.isEmpty() && carriesGst(product)) {
        const std::optional<double> total = wire::parseStrictNumber(totalText);
        if (!total)
            return std::nullopt;
        _onTotalChange(product, *total);
        out.line.discountAmt = wire::twoDecimals(
            newLineDiscount(discount, line.quantity, oldBase, currentBase(product)));
        out.changed = true;
    }
    return out;
}

AddDiscountDialog::AddDiscountDialog(OrderItemInput line, const Product &catalogue, DiscountDialogKind kind,
                                     QWidget *parent)
    : DialogFrame(QStringLiteral("addDiscountDialog"),
                  kind == DiscountDialogKind::sale ? QStringLiteral("Discount") : QString(),
                  // the style's own margins and spacing
                  {.margins = QMargins(-1, -1, -1, -1),
                   .spacing = -1,
                   .titlePixelSize = 24,
                   .titleWeight = QFont::Bold,
                   .titleGap = kind == DiscountDialogKind::sale ? 8 : 0},
                  parent),
      m_line(std::move(line))
{
    QVBoxLayout *column = content();
    const bool gst = m_line.product && carriesGst(*m_line.product);
    const Validator number = [](const QString &text) -> std::optional<QString> {
        if (!text.isEmpty() && !wire::parseStrictNumber(text))
            return notANumber;
        return std::nullopt;
    };
    const QString taxableHint = gst ? catalogue.baseSellingPrice.value_or(QStringLiteral("null"))
                                    : wire::numberText(catalogue.sellingPrice);
    CustomTextField::Options taxable;
    taxable.hintText = QStringLiteral("Enter Taxable Value   (") + taxableHint + QLatin1Char(')');
    taxable.inputType = InputType::decimal;
    taxable.validator = number;
    m_taxable = new CustomTextField(taxable, this);
    m_taxable->setObjectName(QStringLiteral("taxableField"));
    restrictToNumber(m_taxable->lineEdit());
    column->addWidget(m_taxable);
    if (gst) {
        column->addWidget(new QLabel(QStringLiteral("or"), this), 0, Qt::AlignHCenter);
        CustomTextField::Options total;
        total.hintText = (kind == DiscountDialogKind::sale ? QStringLiteral("Enter total value   (")
                                                           : QStringLiteral("Enter total ("))
                         + wire::numberText(catalogue.sellingPrice) + QLatin1Char(')');
        total.inputType = InputType::decimal;
        total.validator = number;
        m_total = new CustomTextField(total, this);
        m_total->setObjectName(QStringLiteral("totalField"));
        restrictToNumber(m_total->lineEdit());
        column->addWidget(m_total);
    }
    auto *submitButton = new CustomButton(QStringLiteral("Submit"), [this] { submit(); });
    submitButton->setObjectName(QStringLiteral("submitButton"));
    column->addWidget(submitButton, 0, Qt::AlignHCenter);
    QList<QLineEdit *> typed{m_taxable->lineEdit()};
    if (m_total)
        typed.append(m_total->lineEdit());
    form::submitOnEnter(typed, submitButton);
}

void AddDiscountDialog::submit()
{
    const QString taxable = m_taxable->text();
    const QString total = m_total ? m_total->text() : QString();
    const std::optional<DiscountOutcome> outcome = applyDiscount(m_line, taxable, total);
    if (!outcome) {
        // Only the field that would be used tells why nothing happened.
        if (!taxable.isEmpty())
            m_taxable->validate();
        else if (m_total)
            m_total->validate();
        return;
    }
    close(outcome->changed ? std::any(outcome->line) : std::any());
}

QCoro::Task<std::optional<OrderItemInput>> showaddDiscountDialouge(Navigator *navigator, OrderItemInput line,
                                                                   const ProductService &service)
{
    return openDialog(navigator, std::move(line), service, DiscountDialogKind::sale);
}

QCoro::Task<std::optional<OrderItemInput>> showAddDiscountDialog(Navigator *navigator, OrderItemInput line,
                                                                 const ProductService &service)
{
    return openDialog(navigator, std::move(line), service, DiscountDialogKind::saleReturn);
}
