#pragma once
// The stored counts that number new documents, read from the services.
#include "blocs/checkout/checkout_services.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace checkout {

enum class DocumentCount { sales, purchases, estimates };

// The stored count; no value when the request fails or the reply holds no whole count.
[[nodiscard]] QCoro::Task<std::optional<int>> readCount(DocumentCount which, CheckoutServices services = {});

} // namespace checkout
