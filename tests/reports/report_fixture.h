/*
 * Starts the screen fixture's backend for one account and gives the report tests helpers that
 * store documents through its API. Each store helper posts a body and answers the new record's _id
 * from the reply. A test can then pass that id to setCreatedAt, which moves the record to a chosen
 * time directly in the database. makeNavigator and openNavigator build a window in which only the
 * named routes are real. requestLines exposes the recorded requests, so a test can compare the
 * exact queries that were sent.
 */
#pragma once
// What the report tests share: the screen fixture's real backend behind the recording proxy with documents
// stored through its API (their creation times set in its database where a test needs a given time), and a
// navigator that builds the report screens and the screens the look-ups open.
#include "await_task.h"
#include "screen_fixture.h"

#include "core/database.h"

#include <QDateTime>
#include <QtTest>

#include <any>
#include <memory>

class ReportFixture : public ScreenFixture {
public:
    static void initOnce(const char *application) { initTestApplication(application); }

    // The constructor starts the backend with the given account, or with a default-constructed
    // one.
    explicit ReportFixture(RealServer::Account account = {}) { start(std::move(account)); }

    // The report screens' window; the routes named are built, every other one is a stand-in.
    static std::unique_ptr<Navigator> makeNavigator(QStringList built)
    {
        // The window is mounted at 1200 by 800 with /root as its first route.
        return mount(builtRoutes(std::move(built)), {1200, 800}, QStringLiteral("/root"));
    }

    void openNavigator(QStringList built) { navigator = makeNavigator(std::move(built)); }

    QStringList requestLines() const { return lines(); }

    Json post(const QString &path, const Json &body)
    {
        // Waits for the POST to finish and answers only the reply's body.
        return awaitTask(ApiV1Service::postRequest(path, body)).body;
    }

    QString storeProduct(const char *name, const char *selling = "50", const char *purchase = "30",
                         const char *stock = "100")
    {
        // Prices and stock go as strings; the HSN code and the tax fields are the same for every
        // stored product.
        const Json product = {{"name", name},
                              {"sellingPrice", selling},
                              {"purchasePrice", purchase},
                              {"quantity", stock},
                              {"hsn", "0902"},
                              {"GSTRate", "18"},
                              {"saleSGST", "4.50"},
                              {"saleCGST", "4.50"},
                              {"saleIGST", "9.00"},
                              {"baseSellingPrice", "41.00"},
                              {"purchaseCGST", "2.70"},
                              {"purchaseSGST", "2.70"},
                              {"purchaseIGST", "5.40"},
                              {"basePurchasePrice", "24.60"}};
        // The new record's id is read from the inventory object of the reply.
        return QString::fromStdString(post(QStringLiteral("/inventory/new"), product)["inventory"]["_id"]);
    }

    static Json line(const QString &productId, double quantity, double price)
    {
        // Refers to the product by its id string, not by an embedded product object.
        return {{"price", price},     {"quantity", quantity}, {"product", productId.toStdString()},
                {"saleCGST", "4.50"}, {"saleSGST", "4.50"},   {"baseSellingPrice", "41.00"},
                {"saleIGST", "9.00"}, {"discountAmt", "0"},   {"originalbaseSellingPrice", "41.0"}};
    }

    // Stores a document; answers its record id.
    QString storeSale(const QString &number, const Json &lines, const Json &payments = Json::array(),
                      const QString &kotId = QString(), const Json &party = "")
    {
        // An empty kotId and an empty party string are sent when none is given; the sale report
        // reads them back as no KOT and a null party.
        const Json sale = {{"kotId", kotId.toStdString()},
                           {"orderItems", lines},
                           {"modeOfPayment", payments},
                           {"party", party},
                           {"invoiceNum", number.toStdString()},
                           {"reciverName", ""},
                           {"businessName", ""},
                           {"businessAddress", ""},
                           {"gst", ""}};
        return QString::fromStdString(post(QStringLiteral("/salesOrder/new"), sale)["salesOrder"]["_id"]);
    }

    QString storeSaleReturn(const QString &number, const Json &lines)
    {
        // The total is always 45, whatever the lines.
        const Json body = {{"orderItems", lines},
                           {"modeOfPayment", Json::array()},
                           {"party", ""},
                           {"invoiceNum", number.toStdString()},
                           {"total", 45}};
        return QString::fromStdString(post(QStringLiteral("/salesOrder/return"), body)["salesReturn"]["_id"]);
    }

    QString storeEstimate(const QString &number, const Json &lines)
    {
        const Json body = {{"orderItems", lines},   {"estimateNum", number.toStdString()},
                           {"reciverName", ""},     {"businessName", ""},
                           {"businessAddress", ""}, {"gst", ""}};
        // Estimates carry estimateNum instead of invoiceNum.
        return QString::fromStdString(post(QStringLiteral("/estimate/new"), body)["estimate"]["_id"]);
    }

    // Moves a stored document to a creation time.
    void setCreatedAt(const QString &id, const QDateTime &time)
    {
        // Opens the backend's database file directly; the time is stored as milliseconds since the
        // epoch, so local midnight of 2024-03-05 in Asia/Kolkata becomes the instant
        // 2024-03-04T18:30Z.
        vserver::Connection db(server->databasePath().toStdString());
        db.run("UPDATE orders SET created_at = ? WHERE id = ?", std::int64_t(time.toMSecsSinceEpoch()),
               id.toStdString());
    }
};
