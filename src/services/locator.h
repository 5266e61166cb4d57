#pragma once
// Process-wide service locator: lazily created singletons looked up by type.
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

class Locator {
public:
    template <class T> void registerLazySingleton(std::function<std::unique_ptr<T>()> factory)
    {
        m_factories[typeid(T)] = [factory] {
            return std::shared_ptr<void>(factory().release(), [](void *p) { delete static_cast<T *>(p); });
        };
        m_instances.erase(typeid(T));
    }
    template <class T> T &get()
    {
        auto it = m_instances.find(typeid(T));
        if (it == m_instances.end())
            it = m_instances.emplace(typeid(T), m_factories.at(typeid(T))()).first;
        return *static_cast<T *>(it->second.get());
    }
    template <class T> bool isRegistered() const { return m_factories.count(typeid(T)) > 0; }
    void reset()
    {
        m_instances.clear();
        m_factories.clear();
    }

private:
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> m_factories;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_instances;
};

Locator &locator();
