#pragma once
// A kitchen order ticket of a pending bill and its lines.
#include "models/wire.h"

#include <QList>
#include <QString>

#include <optional>

// One KOT line: the change of quantity since the previous save (negative for a reduction or a
// removed line), or a print marker named "Printed" with quantity 0.
struct Item {
    QString name;
    double quantity = 0;
    DateTime createdAt;

    static Item fromMap(const Json &map);
    Json toMap() const;
};

struct Kot {
    std::optional<QString> id;    // "_id"
    std::optional<QString> kotId; // shared with its pending bill
    QList<Item> item;

    static Kot fromMap(const Json &map);
};

// The element type of the app-wide KOT state; nothing creates one.
struct KotModel {};
