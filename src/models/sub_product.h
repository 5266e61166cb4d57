#pragma once
// A link from a product to a component product with a fractional quantity.
#include "models/wire.h"

#include <QString>

#include <optional>

struct SubProduct {
    std::optional<QString> name;        // the component product's name
    std::optional<QString> inventoryId; // the component product's id
    double quantity = 0;

    static SubProduct fromMap(const Json &map);
    Json toMap() const;
};
