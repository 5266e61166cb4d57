// The sample catalogue of the demo shop: a few items of a small grocery with a tea counter, their GST figures
// worked out as the product form does for a GST-inclusive selling price. Runs inside the transaction that
// creates the demo account.

#include "core/database.h"
#include "platform/time_zone.h"
#include "store/product_store.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vserver {

namespace {

// Two decimals rounded on the exact binary value, halves away from zero. glibc prints a double's exact
// decimal expansion, which for shop prices ends well within the digits asked for.
std::string twoDecimals(double v)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.60f", std::fabs(v));
    std::string digits(buf);
    const auto point = digits.find('.');
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, 2);
    if (digits[point + 3] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    const bool negative = v < 0 && kept.find_first_not_of('0') != std::string::npos;
    return (negative ? "-" : "") + kept.substr(0, kept.size() - 2) + "." + kept.substr(kept.size() - 2);
}

struct Sample {
    const char *name;
    double sellingPrice, purchasePrice;
    const char *gstRate;
    const char *hsn;
    const char *barCode;
    double quantity;
    double mrp; // 0: none
    const char *batchNumber;
    int expiresInDays; // 0: no expiry date
};

// The GST split of a GST-inclusive price at a rate: (SGST, CGST, IGST, base).
struct Split {
    std::string sgst, cgst, igst, base;
};

Split split(double price, double rate)
{
    const double base = price * 100 / (100 + rate);
    const auto half = twoDecimals((price - base) / 2);
    return {half, half, twoDecimals(price - base), twoDecimals(base)};
}

std::string isoDateAfter(std::int64_t nowMs, int days)
{
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(nowMs / 86'400'000 + days, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT00:00:00.000", static_cast<long long>(year), month,
                  day);
    return text;
}

ProductFields fieldsOf(const Sample &s, std::int64_t now)
{
    ProductFields f;
    f.name = s.name;
    f.sellingPrice = s.sellingPrice;
    f.purchasePrice = s.purchasePrice;
    f.barCode = s.barCode ? std::optional<std::string>(s.barCode) : std::nullopt;
    f.quantity = s.quantity;
    f.hsn = s.hsn ? std::optional<std::string>(s.hsn) : std::nullopt;
    if (s.mrp > 0)
        f.mrp = s.mrp;
    const double rate = std::stod(s.gstRate);
    const auto sale = split(s.sellingPrice, rate);
    const auto purchase = split(s.purchasePrice, rate);
    f.gstRate = s.gstRate;
    f.saleSGST = sale.sgst;
    f.saleCGST = sale.cgst;
    f.saleIGST = sale.igst;
    f.baseSellingPrice = sale.base;
    f.purchaseSGST = purchase.sgst;
    f.purchaseCGST = purchase.cgst;
    f.purchaseIGST = purchase.igst;
    f.basePurchasePrice = purchase.base;
    f.gstIncluded = true;
    if (s.batchNumber)
        f.batchNumber = s.batchNumber;
    if (s.expiresInDays)
        f.expiryDate = isoDateAfter(now, s.expiresInDays);
    return f;
}

const Sample kSamples[] = {
    {"Basmati Rice 1 kg", 120, 100, "5", "1006", "8901234500101", 40, 130, nullptr, 0},
    {"Toor Dal 1 kg", 165, 140, "5", "0713", "8901234500200", 30, 175, nullptr, 0},
    {"Sunflower Oil 1 L", 180, 158, "5", "1512", "8901234500309", 24, 195, "SO2411", 270},
    {"Tea Powder 250 g", 145, 120, "5", "0902", "8901234500408", 20, 150, "TP2410", 300},
    {"Glucose Biscuits 200 g", 30, 24, "18", "1905", "8901234500507", 60, 30, "GB2412", 120},
    {"Bath Soap 100 g", 45, 36, "18", "3401", "8901234500606", 48, 50, nullptr, 0},
    {"Toothpaste 150 g", 118, 95, "18", "3306", "8901234500705", 25, 125, nullptr, 0},
    {"Toned Milk 500 ml", 28, 25, "0", "0401", "8901234500804", 30, 28, "TM0105", 3},
};

} // namespace

void seedSampleCatalogue(Connection &db, const std::string &owner, std::int64_t now)
{
    std::string teaId, milkId;
    for (const auto &sample : kSamples) {
        const auto id = product_store::insert(db, owner, fieldsOf(sample, now), now);
        if (std::string(sample.name) == "Tea Powder 250 g")
            teaId = id;
        else if (std::string(sample.name) == "Toned Milk 500 ml")
            milkId = id;
    }
    // a cup of tea made at the counter draws on the packs of tea and milk
    const Sample chai{"Masala Chai (cup)", 20, 0, "5", nullptr, nullptr, 100, 0, nullptr, 0};
    auto f = fieldsOf(chai, now);
    f.subProducts = Json::array(
        {Json{{"name", "Tea Powder 250 g"}, {"inventoryId", teaId}, {"quantity", 0.02}},
         Json{{"name", "Toned Milk 500 ml"}, {"inventoryId", milkId}, {"quantity", 0.2}}});
    product_store::insert(db, owner, f, now);
}

} // namespace vserver
