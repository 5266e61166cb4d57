#pragma once
// What the party screen tests share: the screen fixture (the real backend behind the recording proxy, a navigator
// that builds the party screens, every other route a stand-in), and parties stored and read on the backend.
#include "await_task.h"
#include "screen_fixture.h"

#include "models/input/party_input.h"
#include "models/party.h"
#include "services/party_service.h"
#include "widgets/custom_button.h"

#include <QtTest>

#include <any>
#include <memory>

// The party screens by default; an area names its own.
class PartyFixture : public ScreenFixture {
public:
    explicit PartyFixture(QStringList built = {QStringLiteral("/create_party"),
                                               QStringLiteral("/party_list")})
        : ScreenFixture(std::move(built), {}, {1000, 700})
    {
    }

    QByteArray lastBody(const QByteArray &method) const
    {
        const auto &requests = server->proxy().requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->method == method)
                return it->body;
        return QByteArray();
    }

    // A party stored on the backend, as the credit lists read it back.
    Party storeParty(const QString &name, const QString &phone, const QString &type,
                     const QString &address = QString())
    {
        const PartyInput input{QString(), name, phone, address, type};
        const ApiReply reply = awaitTask(
            ApiV1Service::postRequest(QStringLiteral("/party/new"), input.toMap()));
        return Party::fromMap(reply.body["party"]);
    }

    // The backend's own view of a party: the first search match of its type.
    std::optional<Party> findParty(const QString &name, const QString &type)
    {
        const Outcome<QList<Party>> found = awaitTask(PartyService::shared().getSearch(name, type));
        if (!found)
            throw std::runtime_error("the party search failed");
        if (found->isEmpty())
            return std::nullopt;
        return found->first();
    }

    static void tap(CustomButton *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->buttonRect().center());
    }
};
