#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>

namespace Base {

/// A reference to an object of any class. Copies refer to the same object.
class AnyObject {
public:
    AnyObject() noexcept = default;

    /// Shares ownership of the object.
    template <class T>
    explicit AnyObject(std::shared_ptr<T> object) : AnyObject(Through(std::move(object))) {}

    /// Refers to an object that someone else owns: weakly when it has a `WeakHandle()`, else it must outlive this.
    template <class T>
    [[nodiscard]] static AnyObject Borrow(T* object) {
        if constexpr (requires { object->WeakHandle(); }) {
            return object ? Through(WeakPointer<T, decltype(object->WeakHandle())>{object, object->WeakHandle()})
                          : AnyObject();
        } else {
            return Through(object);
        }
    }

    /// False for no object and for one that has been destroyed.
    explicit operator bool() const noexcept { return m_Holder && m_Holder->Alive(); }

    /// The dynamic type, also after the object's death; void for no object.
    [[nodiscard]] const std::type_info& Type() const noexcept { return m_Holder ? *m_Holder->Type : typeid(void); }
    /// The address of the whole object, or null.
    [[nodiscard]] void* Address() const noexcept { return *this ? m_Holder->Address : nullptr; }

    /// The object as a T, or null when it is none or gone.
    template <class T>
    [[nodiscard]] T* As() const {
        return static_cast<T*>(Cast(typeid(T), [](const Holder& holder) -> void* {
            // Catching a thrown pointer is the one portable upcast between types known at different places.
            try {
                holder.ThrowPointer();
            } catch (std::remove_const_t<T>* object) {
                return object;
            } catch (...) {
            }
            return nullptr;
        }));
    }

    /// As above, sharing whatever ownership this reference has.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> Share() const {
        T* object = As<T>();
        return object ? std::shared_ptr<T>(m_Holder->Owner(m_Holder), object) : nullptr;
    }

    friend bool operator==(const AnyObject& a, const AnyObject& b) noexcept { return a.Address() == b.Address(); }

private:
    struct Holder {
        const std::type_info* Type = nullptr;
        void* Address = nullptr;

        virtual ~Holder() = default;
        [[nodiscard]] virtual bool Alive() const noexcept = 0;
        [[nodiscard]] virtual std::shared_ptr<const void> Owner(const std::shared_ptr<const Holder>& self) const = 0;
        virtual void ThrowPointer() const = 0;
    };

    template <class T, class Handle>
    struct WeakPointer {
        T* Object;
        Handle Life;

        explicit operator bool() const noexcept { return static_cast<bool>(Life); }
        T& operator*() const noexcept { return *Object; }
    };

    template <class Pointer>
    struct HolderOf final : Holder {
        Pointer Held;

        explicit HolderOf(Pointer pointer) : Held(std::move(pointer)) {
            auto* object = Mutable();
            Type = &typeid(*object);
            if constexpr (std::is_polymorphic_v<std::remove_pointer_t<decltype(object)>>) {
                Address = dynamic_cast<void*>(object);
            } else {
                Address = object;
            }
        }

        auto* Mutable() const noexcept { return const_cast<std::remove_cvref_t<decltype(*Held)>*>(&*Held); }
        bool Alive() const noexcept override { return static_cast<bool>(Held); }
        void ThrowPointer() const override { throw Mutable(); }

        std::shared_ptr<const void> Owner(const std::shared_ptr<const Holder>& self) const override {
            if constexpr (std::is_convertible_v<Pointer, std::shared_ptr<const void>>) {
                return Held;
            } else {
                return self;
            }
        }
    };

    template <class Pointer>
    static AnyObject Through(Pointer pointer) {
        AnyObject result;
        if (pointer) {
            result.m_Holder.reset(new HolderOf<Pointer>(std::move(pointer)));
        }
        return result;
    }

    void* Cast(const std::type_info& wanted, void* (*unregisteredCast)(const Holder&)) const;

    std::shared_ptr<const Holder> m_Holder;
};

} // namespace Base
