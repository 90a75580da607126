/*
 * Holds owned components as unique pointers in creation order, sets each one's owner before
 * calling its Adopted hook, and frees them newest first.
 */
#include "component.h"

TComponent::~TComponent()
{
    DestroyComponents();
}

void TComponent::Adopt(std::unique_ptr<TComponent> component)
{
    component->owner_ = this;
    TComponent* raw = component.get();
    components_.push_back(std::move(component));
    raw->Adopted();
}

bool TComponent::FreeComponent(TComponent* component)
{
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == component) {
            // The component is taken out of the list before it is destroyed, so its destructor no
            // longer finds itself among the owner's components.
            std::unique_ptr<TComponent> doomed = std::move(*it);
            components_.erase(it);
            doomed.reset();
            return true;
        }
    }
    return false;
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (const auto& c : components_)
        if (c->Name() == name)
            return c.get();
    return nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
}
