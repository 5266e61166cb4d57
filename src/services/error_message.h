#pragma once
// Where the services and the state holders send a message the user has to read. They cannot show anything
// themselves: the UI installs its red snack bar here at start-up; until it does, the message is dropped.
#include <QString>

#include <functional>

// An empty function uninstalls the sink.
void setErrorMessageSink(std::function<void(const QString &)> sink);
void showErrorMessage(const QString &message);
