#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"

#include <string>
#include <vector>

namespace Engine {

class Image;
class Text;
class Toggle;

struct DropdownOption {
    std::string Label;
    Ref<Sprite> Picture;
};

/// Picks one of a list of options. The list is a clone of an inactive template, made on opening and destroyed on
/// closing. The template holds one item: a toggle, whose first text shows the label and whose child "Picture", if it
/// has one, the picture.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
public:
    /// The index of the chosen option, clamped to those there are.
    [[nodiscard]] int Value() const noexcept { return m_Value; }
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    Base::Event<int> ValueChanged;

    [[nodiscard]] const std::vector<DropdownOption>& Options() const noexcept { return m_Options; }
    void SetOptions(std::vector<DropdownOption> options);
    [[nodiscard]] Ref<RectTransform> Template() const noexcept { return m_Template; }
    void SetTemplate(RectTransform* list) noexcept { m_Template = list; }
    [[nodiscard]] Ref<Text> CaptionText() const noexcept { return m_CaptionText; }
    void SetCaptionText(Text* text);
    [[nodiscard]] Ref<Image> CaptionImage() const noexcept { return m_CaptionImage; }
    void SetCaptionImage(Image* image);

    /// Opening passes the selection to the chosen item, and closing takes it back.
    void Show();
    void Hide();
    /// Null while it is closed.
    [[nodiscard]] Ref<RectTransform> List() const noexcept { return m_List; }

    void OnPointerClick(PointerEventData& event) override;
    void OnSubmit(BaseEventData& /*event*/) override { Show(); }
    void OnCancel(BaseEventData& /*event*/) override { Hide(); }

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowCaption();
    /// Answers the chosen option's item.
    Ref<Toggle> FillList(Toggle& model);
    void AddBlocker(Canvas& root);
    void DestroyList();

    int m_Value = 0;
    std::vector<DropdownOption> m_Options;
    Ref<RectTransform> m_Template;
    Ref<Text> m_CaptionText;
    Ref<Image> m_CaptionImage;
    Ref<RectTransform> m_List;
    Ref<RectTransform> m_Blocker;
};

} // namespace Engine
