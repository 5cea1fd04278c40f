/*
 * Builds view trees from a parsed JSON layout and wires them to an owner. loadJson runs a Loader
 * in three passes. First, build creates each view through the class registry, applies its
 * properties, records its id in its siblings' scope, and queues its constraint list and its
 * outlet/action binding. Next, makeConstraints resolves the queued constraints once every view
 * exists. Last, bind hands outlets, actions and named constraints to the owner. The Loader keeps
 * pointers into the JSON and into its own scope maps, so the layout must outlive bind; a failed
 * build stops the load, while bad constraints or actions are only skipped.
 */
#include "platform/ui/LayoutLoader.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

namespace {

using Json = nlohmann::json;
namespace ju = platform::jsonutil;

// Held as a function-local static so it is built on first use; registerClass can then run from
// other files' static initialisers without depending on initialisation order. Keys are a layout's
// "class" strings.
std::map<std::string, LayoutLoader::Factory>& registry() {
    static std::map<std::string, LayoutLoader::Factory> classes = {
        {"View", [] { return make<View>(); }},
        {"Label", [] { return make<Label>(); }},
        {"Button", [] { return make<Button>(); }},
        {"ImageView", [] { return make<ImageView>(); }},
        {"TextField", [] { return make<TextField>(); }},
        {"ScrollView", [] { return make<ScrollView>(); }},
        {"TableView", [] { return make<TableView>(); }},
        {"TableViewCell", [] { return make<TableViewCell>(); }},
        {"ProgressBar", [] { return make<ProgressBar>(); }},
        {"ActivityIndicator", [] { return make<ActivityIndicator>(); }},
        {"SegmentedControl", [] { return make<SegmentedControl>(); }},
    };
    return classes;
}

// Value of one hexadecimal digit in either case, or -1 for any other character so the caller can
// reject the whole string; 'c' gives 12.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// out is written only on success, so a value the caller preset survives an unknown name.
bool parseAttribute(const std::string& name, LayoutAttribute& out) {
    static const std::map<std::string, LayoutAttribute> names = {
        {"leading", LayoutAttribute::Leading}, {"trailing", LayoutAttribute::Trailing},
        {"top", LayoutAttribute::Top},         {"bottom", LayoutAttribute::Bottom},
        {"width", LayoutAttribute::Width},     {"height", LayoutAttribute::Height},
        {"centerX", LayoutAttribute::CenterX}, {"centerY", LayoutAttribute::CenterY},
    };
    auto it = names.find(name);
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

// Any text other than "center" or "right", including a typo, yields Left.
TextAlignment parseAlignment(const std::string& s) {
    if (s == "center") return TextAlignment::Center;
    if (s == "right") return TextAlignment::Right;
    return TextAlignment::Left;
}

// Unknown mode names fall back to ScaleToFill.
ContentMode parseContentMode(const std::string& s) {
    static const std::map<std::string, ContentMode> modes = {
        {"scaleToFill", ContentMode::ScaleToFill},
        {"aspectFit", ContentMode::AspectFit},
        {"aspectFill", ContentMode::AspectFill},
        {"center", ContentMode::Center},
        {"top", ContentMode::Top},
        {"bottom", ContentMode::Bottom},
        {"left", ContentMode::Left},
        {"right", ContentMode::Right},
    };
    auto it = modes.find(s);
    return it == modes.end() ? ContentMode::ScaleToFill : it->second;
}

// Unknown state names fall back to Normal, so a misspelled key in "states" changes the normal
// look.
ControlState parseState(const std::string& s) {
    if (s == "highlighted") return ControlState::Highlighted;
    if (s == "disabled") return ControlState::Disabled;
    if (s == "selected") return ControlState::Selected;
    return ControlState::Normal;
}

// Only the listed names map to an event flag; anything else returns false and the caller drops
// that action.
bool parseEvent(const std::string& s, uint32_t& out) {
    static const std::map<std::string, uint32_t> events = {
        {"touchDown", TouchDown},
        {"touchUpInside", TouchUpInside},
        {"touchUpOutside", TouchUpOutside},
        {"touchCancel", TouchCancel},
        {"valueChanged", ValueChanged},
        {"editingDidBegin", EditingDidBegin},
        {"editingChanged", EditingChanged},
        {"editingDidEnd", EditingDidEnd},
        {"editingDidEndOnExit", EditingDidEndOnExit},
    };
    auto it = events.find(s);
    if (it == events.end()) return false;
    out = it->second;
    return true;
}

// Reads [x, y, width, height]; any other shape yields nullopt and the frame stays as the factory
// made it.
std::optional<Rect> parseRect(const Json& v) {
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    return Rect{{ju::doubleValue(v[0]), ju::doubleValue(v[1])}, {ju::doubleValue(v[2]), ju::doubleValue(v[3])}};
}

// Per-load state, filled by build and consumed by makeConstraints and then bind, in that order.
struct Loader {
    LayoutOwner* owner;
    std::string error;
    // Constraints are made after the whole tree exists, so siblings can be named in any order.
    struct PendingConstraints {
        ViewPtr view;
        // Points into the layout JSON, and siblings into a map owned by scopes or by loadJson, so
        // neither may be freed before makeConstraints runs.
        const Json* list;
        std::map<std::string, ViewPtr>* siblings;
    };
    std::vector<PendingConstraints> pending;
    // Each subviews list gets its own heap map; because the maps are held by unique_ptr, pointers
    // saved in pending stay valid while this vector grows.
    std::vector<std::unique_ptr<std::map<std::string, ViewPtr>>> scopes;

    // Sets the normal-state look from the node's own keys, then each "states" entry overrides only
    // the keys it has for that state; {"states": {"highlighted": {"titleColor": "#FF0000"}}}
    // changes just the highlighted title colour.
    void applyImageStates(Button& button, const Json& node) {
        if (auto t = ju::stringAt(node, "title")) button.setTitle(*t);
        Color c;
        if (LayoutLoader::parseColor(ju::member(node, "titleColor"), c)) button.setTitleColor(c);
        if (auto name = ju::stringAt(node, "image")) button.setImage(Resources::image(*name));
        if (auto name = ju::stringAt(node, "backgroundImage")) button.setBackgroundImage(Resources::image(*name));
        const Json& states = ju::member(node, "states");
        if (!states.is_object()) return;
        for (auto& [stateName, look] : states.items()) {
            ControlState state = parseState(stateName);
            if (auto t = ju::stringAt(look, "title")) button.setTitle(*t, state);
            if (LayoutLoader::parseColor(ju::member(look, "titleColor"), c)) button.setTitleColor(c, state);
            if (auto name = ju::stringAt(look, "image")) button.setImage(Resources::image(*name), state);
            if (auto name = ju::stringAt(look, "backgroundImage"))
                button.setBackgroundImage(Resources::image(*name), state);
        }
    }

    // Generic View keys come first, then class-specific ones; an absent key leaves the view's
    // current value untouched.
    void applyProperties(View& view, const Json& node) {
        if (auto frame = parseRect(ju::member(node, "frame"))) view.setFrame(*frame);
        Color c;
        if (LayoutLoader::parseColor(ju::member(node, "backgroundColor"), c)) view.setBackgroundColor(c);
        // Flags are read as integers and any nonzero value counts as true.
        if (node.contains("hidden")) view.setHidden(ju::integerAt(node, "hidden") != 0);
        if (node.contains("alpha")) view.setAlpha(ju::doubleAt(node, "alpha"));
        if (node.contains("tag")) view.setTag(ju::integerAt(node, "tag"));
        if (node.contains("clipsToBounds")) view.setClipsToBounds(ju::integerAt(node, "clipsToBounds") != 0);
        if (node.contains("cornerRadius")) view.setCornerRadius(ju::doubleAt(node, "cornerRadius"));
        if (node.contains("borderWidth")) view.setBorderWidth(ju::doubleAt(node, "borderWidth"));
        if (LayoutLoader::parseColor(ju::member(node, "borderColor"), c)) view.setBorderColor(c);
        if (node.contains("userInteractionEnabled"))
            view.setUserInteractionEnabled(ju::integerAt(node, "userInteractionEnabled") != 0);
        if (node.contains("multipleTouchEnabled"))
            view.setMultipleTouchEnabled(ju::integerAt(node, "multipleTouchEnabled") != 0);

        // These checks are independent ifs, not else-if, so a view matching several of these types
        // receives every matching block in the order written here.
        if (auto* label = dynamic_cast<Label*>(&view)) {
            if (auto t = ju::stringAt(node, "text")) label->setText(*t);
            if (LayoutLoader::parseColor(ju::member(node, "textColor"), c)) label->setTextColor(c);
            if (node.contains("fontSize")) label->setFontSize(ju::doubleAt(node, "fontSize"));
            if (node.contains("bold")) label->setBold(ju::integerAt(node, "bold") != 0);
            if (auto a = ju::stringAt(node, "alignment")) label->setAlignment(parseAlignment(*a));
            if (node.contains("numberOfLines")) label->setNumberOfLines(int(ju::integerAt(node, "numberOfLines")));
        }
        if (auto* button = dynamic_cast<Button*>(&view)) {
            if (node.contains("fontSize")) button->setFontSize(ju::doubleAt(node, "fontSize"));
            if (node.contains("bold")) button->setBold(ju::integerAt(node, "bold") != 0);
            if (auto m = ju::stringAt(node, "backgroundContentMode"))
                button->setBackgroundContentMode(parseContentMode(*m));
            // Per-state titles, colours and images are applied after the button's font settings.
            applyImageStates(*button, node);
        }
        if (auto* control = dynamic_cast<Control*>(&view)) {
            if (node.contains("enabled")) control->setEnabled(ju::integerAt(node, "enabled") != 0);
            if (node.contains("selected")) control->setSelected(ju::integerAt(node, "selected") != 0);
        }
        if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
            if (auto name = ju::stringAt(node, "image")) imageView->setImage(Resources::image(*name));
            if (auto m = ju::stringAt(node, "contentMode")) imageView->setContentMode(parseContentMode(*m));
        }
        if (auto* field = dynamic_cast<TextField*>(&view)) {
            if (auto t = ju::stringAt(node, "text")) field->setText(*t);
            if (auto t = ju::stringAt(node, "placeholder")) field->setPlaceholder(*t);
            if (LayoutLoader::parseColor(ju::member(node, "textColor"), c)) field->setTextColor(c);
            if (node.contains("fontSize")) field->setFontSize(ju::doubleAt(node, "fontSize"));
            if (auto a = ju::stringAt(node, "alignment")) field->setAlignment(parseAlignment(*a));
        }
        // contentSize is taken only from a two-element [width, height] array; any other value is
        // ignored.
        if (auto* scroll = dynamic_cast<ScrollView*>(&view)) {
            const Json& size = ju::member(node, "contentSize");
            if (size.is_array() && size.size() == 2)
                scroll->setContentSize({ju::doubleValue(size[0]), ju::doubleValue(size[1])});
            if (node.contains("pagingEnabled")) scroll->setPagingEnabled(ju::integerAt(node, "pagingEnabled") != 0);
            if (node.contains("bounces")) scroll->setBounces(ju::integerAt(node, "bounces") != 0);
            if (node.contains("showsHorizontalScrollIndicator"))
                scroll->setShowsHorizontalScrollIndicator(ju::integerAt(node, "showsHorizontalScrollIndicator") != 0);
            if (node.contains("showsVerticalScrollIndicator"))
                scroll->setShowsVerticalScrollIndicator(ju::integerAt(node, "showsVerticalScrollIndicator") != 0);
        }
        if (auto* table = dynamic_cast<TableView*>(&view)) {
            if (node.contains("rowHeight")) table->setRowHeight(ju::doubleAt(node, "rowHeight"));
            if (node.contains("separatorStyle")) table->setSeparatorStyle(int(ju::integerAt(node, "separatorStyle")));
        }
        if (auto* cell = dynamic_cast<TableViewCell*>(&view)) {
            if (auto id = ju::stringAt(node, "reuseIdentifier")) cell->setReuseIdentifier(*id);
            if (node.contains("selectionStyle")) cell->setSelectionStyle(int(ju::integerAt(node, "selectionStyle")));
        }
        if (auto* bar = dynamic_cast<ProgressBar*>(&view)) {
            if (node.contains("progress")) bar->setProgress(ju::doubleAt(node, "progress"));
            if (LayoutLoader::parseColor(ju::member(node, "trackColor"), c)) bar->setTrackTintColor(c);
            if (LayoutLoader::parseColor(ju::member(node, "progressColor"), c)) bar->setProgressTintColor(c);
        }
        if (auto* spinner = dynamic_cast<ActivityIndicator*>(&view)) {
            if (LayoutLoader::parseColor(ju::member(node, "color"), c)) spinner->setColor(c);
            if (node.contains("hidesWhenStopped"))
                spinner->setHidesWhenStopped(ju::integerAt(node, "hidesWhenStopped") != 0);
            // The spinner is started only when "animating" is nonzero.
            if (ju::integerAt(node, "animating") != 0) spinner->startAnimating();
        }
        if (auto* segments = dynamic_cast<SegmentedControl*>(&view)) {
            const Json& titles = ju::member(node, "segments");
            // "segments" replaces all titles at once; selectedIndex is applied after the titles
            // are set.
            if (titles.is_array()) {
                std::vector<std::string> list;
                for (auto& t : titles) list.push_back(ju::stringValue(t));
                segments->setTitles(list);
            }
            if (node.contains("selectedIndex"))
                segments->setSelectedSegmentIndex(int(ju::integerAt(node, "selectedIndex")));
            if (LayoutLoader::parseColor(ju::member(node, "tintColor"), c)) segments->setTintColor(c);
            if (node.contains("fontSize")) segments->setFontSize(ju::doubleAt(node, "fontSize"));
        }
    }

    // Builds one view and, recursively, its subviews; scope is the id map this view shares with
    // its siblings. Returns nullptr with error set on the first failure.
    ViewPtr build(const Json& node, std::map<std::string, ViewPtr>& scope) {
        if (!node.is_object()) {
            error = "a view entry is not an object";
            return nullptr;
        }
        // A node without "class" makes a plain View.
        std::string className = ju::stringAt(node, "class").value_or("View");
        auto it = registry().find(className);
        if (it == registry().end()) {
            error = "unknown view class " + className;
            return nullptr;
        }
        ViewPtr view = it->second();
        if (!view) {
            error = "cannot make a " + className;
            return nullptr;
        }
        // Properties are set with animation suppressed so initial values, such as a ProgressBar's
        // progress, show at once instead of animating in.
        View::performWithoutAnimation([&] { applyProperties(*view, node); });
        // A repeated id in one scope overwrites the earlier entry, so constraints naming it reach
        // the later view.
        if (auto id = ju::stringAt(node, "id")) scope[*id] = view;

        const Json& children = ju::member(node, "subviews");
        if (children.is_array()) {
            // Children get a fresh scope, so an id is visible only among siblings: a constraint
            // can name a sibling, but not a cousin or an ancestor.
            scopes.push_back(std::make_unique<std::map<std::string, ViewPtr>>());
            auto* childScope = scopes.back().get();
            for (auto& child : children) {
                ViewPtr c = build(child, *childScope);
                // One failing child abandons the whole tree; views already made are dropped with
                // it.
                if (!c) return nullptr;
                view->addSubview(c);
            }
        }
        const Json& constraints = ju::member(node, "constraints");
        // Constraints are only queued, together with this view's scope, because siblings later in
        // the list do not exist yet.
        if (constraints.is_array()) pending.push_back({view, &constraints, &scope});
        // Appended after the children's bindings, so outlets are recorded children first and the
        // root last.
        outlets.push_back({view, &node});
        return view;
    }

    struct Binding {
        ViewPtr view;
        const Json* node;
    };
    std::vector<Binding> outlets;

    // An unknown "attr", or a "to" id missing from the sibling scope, logs a warning and skips
    // only that constraint.
    void makeConstraints() {
        for (auto& p : pending) {
            for (auto& c : *p.list) {
                LayoutAttribute attribute;
                if (!parseAttribute(ju::stringAt(c, "attr").value_or(""), attribute)) {
                    Log::warning(format("ui: layout constraint with an unknown attribute skipped"));
                    continue;
                }
                double constant = ju::doubleAt(c, "constant");
                double multiplier = c.contains("multiplier") ? ju::doubleAt(c, "multiplier") : 1.0;
                std::string to = ju::stringAt(c, "to").value_or("superview");
                // The target attribute defaults to the source one, and an unparseable "toAttr"
                // leaves it so; {"attr": "top", "to": "header"} ties this view's top to header's
                // top.
                LayoutAttribute targetAttribute = attribute;
                if (auto ta = ju::stringAt(c, "toAttr")) parseAttribute(*ta, targetAttribute);
                std::shared_ptr<LayoutConstraint> constraint;
                // Width or height with no "to" key becomes a fixed size, so {"attr": "width",
                // "constant": 44} gives width 44 and ignores multiplier and toAttr. Writing "to":
                // "superview" explicitly makes it relative instead.
                bool sizeOnly =
                    (attribute == LayoutAttribute::Width || attribute == LayoutAttribute::Height) && !c.contains("to");
                if (sizeOnly) {
                    constraint = LayoutConstraint::size(p.view, attribute, constant);
                } else if (to == "superview") {
                    // For the superview case the target view is passed as nullptr.
                    constraint = std::make_shared<LayoutConstraint>(p.view, attribute, nullptr, targetAttribute,
                                                                    constant, multiplier);
                } else {
                    auto sibling = p.siblings->find(to);
                    if (sibling == p.siblings->end()) {
                        Log::warning(format("ui: layout constraint names no sibling %s", to.c_str()));
                        continue;
                    }
                    constraint = std::make_shared<LayoutConstraint>(p.view, attribute, sibling->second, targetAttribute,
                                                                    constant, multiplier);
                }
                // Named constraints are also collected so bind can expose them as constraint
                // outlets.
                if (auto name = ju::stringAt(c, "name")) {
                    constraint->setName(*name);
                    named.emplace_back(*name, constraint);
                }
                // The constraint is added to the view it constrains.
                p.view->addConstraint(constraint);
            }
        }
    }
    std::vector<std::pair<std::string, std::shared_ptr<LayoutConstraint>>> named;

    // Passes each view's "outlet" to target and attaches its actions, then all named constraints.
    // Actions attach only to views that are Controls and that have an "actions" array.
    void bind(LayoutOwner* target) {
        for (auto& b : outlets) {
            if (auto name = ju::stringAt(*b.node, "outlet")) target->setOutlet(*name, b.view);
            const Json& actions = ju::member(*b.node, "actions");
            auto* control = dynamic_cast<Control*>(b.view.get());
            if (!actions.is_array() || !control) continue;
            for (auto& a : actions) {
                uint32_t event;
                auto selector = ju::stringAt(a, "selector");
                // An action needs a "selector"; "event" defaults to touchUpInside, and an unknown
                // event name drops the action.
                if (!selector || !parseEvent(ju::stringAt(a, "event").value_or("touchUpInside"), event)) continue;
                // The owner is looked up at the event; an owner that is a view is held weakly.
                std::weak_ptr<Responder> weakOwner;
                // When target is not a Responder the weak pointer stays empty, so the handler
                // finds no owner and does nothing when fired.
                if (auto* ownerResponder = dynamic_cast<Responder*>(target))
                    weakOwner = ownerResponder->weak_from_this();
                // The selector is copied so the closure does not refer into the JSON after loading
                // ends.
                std::string sel = *selector;
                control->addAction(event, [weakOwner, sel](Control* sender) {
                    auto owner = weakOwner.lock();
                    // The selector is resolved through performAction at each event, so the owner
                    // may register its handler after the layout loads.
                    if (auto* o = dynamic_cast<LayoutOwner*>(owner.get())) o->performAction(sel, sender);
                });
            }
        }
        // setConstraintOutlet overwrites by name, so when two constraints share a name the later
        // one stays.
        for (auto& [name, constraint] : named) target->setConstraintOutlet(name, constraint);
    }
};

}  // namespace

// Accepts "#RRGGBB" or "#RRGGBBAA" strings and 3- or 4-element arrays; anything else returns false
// and leaves out untouched.
bool LayoutLoader::parseColor(const Json& value, Color& out) {
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
        int channels[4] = {0, 0, 0, 255};
        // Reads the digits after '#' in pairs. For "#FF8000", i=0 reads FF as 255, i=2 reads 80 as
        // 128, i=4 reads 00 as 0, and alpha keeps 255, giving about (1.0, 0.502, 0.0, 1.0). A
        // nine-character string adds a pass at i=6 for alpha.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
            // One non-hex character fails the whole colour.
            if (hi < 0 || lo < 0) return false;
            channels[i / 2] = hi * 16 + lo;
        }
        out = Color{channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f};
        return true;
    }
    // Red, green and blue are divided by 255; a fourth element is used as given, and alpha is 1.0
    // when it is absent.
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        out = Color{float(ju::doubleValue(value[0]) / 255.0), float(ju::doubleValue(value[1]) / 255.0),
                    float(ju::doubleValue(value[2]) / 255.0),
                    value.size() == 4 ? float(ju::doubleValue(value[3])) : 1.0f};
        return true;
    }
    return false;
}

// Replaces any factory already under that name, built-ins included.
void LayoutLoader::registerClass(const std::string& className, Factory factory) {
    registry()[className] = std::move(factory);
}

bool LayoutLoader::hasClass(const std::string& className) {
    return registry().count(className) > 0;
}

// With owner null, outlets and actions bind into the first top-level view, which also gets
// awakeFromLayout. Only the first view is returned.
ViewPtr LayoutLoader::loadJson(const Json& layout, LayoutOwner* owner, std::string* error) {
    const Json& objects = ju::member(layout, "objects");
    // A missing, non-array or empty "objects" list fails before anything is built.
    if (!objects.is_array() || objects.empty()) {
        if (error) *error = "the layout has no objects";
        return nullptr;
    }
    Loader loader;
    loader.owner = owner;
    std::map<std::string, ViewPtr> topScope;
    ViewPtr first;
    for (auto& object : objects) {
        // All top-level objects share one scope, so their constraints may name each other's ids.
        ViewPtr v = loader.build(object, topScope);
        if (!v) {
            if (error) *error = loader.error;
            return nullptr;
        }
        if (!first) first = v;
    }
    // Constraints are made before binding because bind publishes the named constraints that
    // makeConstraints collects.
    loader.makeConstraints();
    // The first view is its own owner when none is given.
    LayoutOwner* target = owner ? owner : first.get();
    loader.bind(target);
    if (!owner) first->awakeFromLayout();
    return first;
}

// Reads the file at Resources::layoutPath(name), parses it and passes it to loadJson; a missing
// file and invalid JSON set different messages.
ViewPtr LayoutLoader::load(const std::string& name, LayoutOwner* owner, std::string* error) {
    std::string text;
    if (!readFile(Resources::layoutPath(name), text)) {
        if (error) *error = "no layout file " + name;
        return nullptr;
    }
    auto layout = ju::parse(text);
    if (!layout) {
        if (error) *error = "layout " + name + " is not valid JSON";
        return nullptr;
    }
    return loadJson(*layout, owner, error);
}

}  // namespace platform::ui
