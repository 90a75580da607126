// Components: named objects that an owner (a form, the application) holds and frees with itself,
// the last created first.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TComponent {
public:
    explicit TComponent(std::string name = {}) : name_(std::move(name)) {}
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TComponent* Owner() const { return owner_; }

    // Creates a component owned by this one; the reference lives as long as this owner (or until
    // FreeComponent).
    template <class T, class... Args>
    T& Own(Args&&... args)
    {
        auto made = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *made;
        Adopt(std::move(made));
        return ref;
    }
    void Adopt(std::unique_ptr<TComponent> component);
    // Called on a component when an owner has taken it.
    virtual void Adopted() {}
    // Frees an owned component now; false when this does not own it.
    bool FreeComponent(TComponent* component);
    size_t ComponentCount() const { return components_.size(); }
    TComponent* Component(size_t i) const { return components_[i].get(); }
    TComponent* FindComponent(const std::string& name) const;

protected:
    // Frees the owned components, the last created first (subclasses call it where their own
    // tear-down needs the order fixed).
    void DestroyComponents();

private:
    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<std::unique_ptr<TComponent>> components_;
};
