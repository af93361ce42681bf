/*
 * Builds scene objects from JSON definitions and collects every mistake as a ContentProblem
 * instead of stopping at the first. build() runs in passes: it creates the whole tree through the
 * recursive buildObject, binds the references between objects, places the roots, and only then
 * runs the construction hooks. References wait in a deferred list because their target may be
 * defined later in the file; they are looked up by path in a table filled while the objects are
 * made. A placed template is built by a nested ContentBuilder with its own list and table, then
 * adjusted by the definition that places it.
 */
#include "platform/scene/content_builder.h"

#include <algorithm>

#include "platform/scene/json_template.h"

namespace quelmo {

// Joins the parts with ": " and leaves out an empty path or field, for example "level.json:
// Car/Wheel: tag: expected a string".
std::string ContentProblem::text() const {
  std::string s = file;
  if (!objectPath.empty()) s += ": " + objectPath;
  if (!field.empty()) s += ": " + field;
  s += ": " + message;
  return s;
}

// Picks one side of a per-platform value: {"desktop": 1, "touch": 2} gives 2 when `touch` is set.
// An object with exactly these two keys qualifies; any other value, even one with a third key,
// comes back whole. The chosen side is not unwrapped again. The result refers into `v`, so `v`
// must outlive it.
const nlohmann::json& platformValue(const nlohmann::json& v, bool touch) {
  if (v.is_object() && v.size() == 2 && v.contains("desktop") && v.contains("touch"))
    return v[touch ? "touch" : "desktop"];
  return v;
}

// What field readers get while a value loads. It stamps each deferred reference with the object
// path and field being read, so that a reference that fails much later can still be reported at
// the place that wrote it.
class ContentBuilder::Context : public LoadContext {
 public:
  Context(Engine& e, std::vector<Deferred>& d) : engine_(e), deferred_(d) {}
  Engine& engine() override { return engine_; }
  void deferReference(const std::string& path, const std::string& what,
                      std::function<bool(SceneObject&)> bind) override {
    deferred_.push_back({path, what, objectPath, field, std::move(bind)});
  }
  std::string objectPath;
  // Set by loadFields before each field is read; deferReference copies it.
  std::string field;

 private:
  Engine& engine_;
  // The list of the running build, shared by the contexts of all its objects; it must outlive this
  // context.
  std::vector<Deferred>& deferred_;
};

namespace {

const char* kObjectKeys[] = {"name",  "tag",        "active",   "position", "rotation",
                             "scale", "components", "children", "template", "overrides"};

bool knownObjectKey(const std::string& k) {
  for (const char* known : kObjectKeys)
    if (k == known) return true;
  return false;
}

// Shows how a template came to hold itself: the chain a, b and the repeated a give "a -> b -> a".
std::string templateChainText(const std::vector<std::string>& chain, const std::string& repeated) {
  std::string s;
  for (const auto& t : chain) s += t + " -> ";
  return s + repeated;
}

}  // namespace

// Creates one object and everything below it, depth first. Returns null only for a definition that
// is not a JSON object or a template that contains itself; after other mistakes it records a
// problem and carries on, so one run reports as many as possible. `index` is the place among the
// siblings and serves only to label an object with an empty name.
SceneObject* ContentBuilder::buildObject(const nlohmann::json& def, SceneObject* parent,
                                         const std::string& parentPath, size_t index,
                                         const BuildOptions& options, ContentProblems& problems,
                                         std::vector<Deferred>& deferred, Paths& paths) {
  auto problem = [&](const std::string& path, const std::string& field, const std::string& message) {
    problems.push_back({options.file, path, field, message});
  };
  if (!def.is_object()) {
    // There is no name to show yet, so the problem is reported at the parent.
    problem(parentPath, "", "an object must be a JSON object");
    return nullptr;
  }
  std::string name = "Object";
  bool named = false;
  if (def.contains("name")) {
    if (def["name"].is_string()) {
      name = def["name"].get<std::string>();
      named = true;
    } else {
      problem(parentPath, "name", "expected a string");
    }
  }
  // An empty name would make the paths below it look like roots: such an object is shown by its place.
  const std::string pathName = name.empty() ? "(unnamed " + std::to_string(index + 1) + ")" : name;
  // A root's path is its own name; below "Car" the object "Wheel" becomes "Car/Wheel". References
  // are looked up by this text.
  std::string path = parentPath.empty() ? pathName : parentPath + "/" + pathName;
  if (named && name.empty()) problem(path, "name", "an object's name must not be empty");
  for (auto it = def.begin(); it != def.end(); ++it)
    if (!knownObjectKey(it.key())) problem(path, it.key(), "unknown property");

  SceneObject* o = nullptr;
  if (def.contains("template")) {
    const auto& t = def["template"];
    std::string error;
    std::shared_ptr<const Template> tmpl;
    if (!t.is_string()) {
      problem(path, "template", "expected the path of a template");
    } else {
      const std::string templatePath = t.get<std::string>();
      const auto& chain = options.templateChain;
      if (std::find(chain.begin(), chain.end(), templatePath) != chain.end()) {
        // Nothing of the repeated copy is built: it would hold another copy, and so on.
        problem(path, "template",
                "template \"" + templatePath + "\" contains itself (" +
                    templateChainText(chain, templatePath) + ")");
        return nullptr;
      }
      tmpl = engine_.resources().load<Template>(templatePath, error);
      if (!tmpl) problem(path, "template", error);
    }
    if (auto* jt = dynamic_cast<const JsonTemplate*>(tmpl.get())) {
      // The nested build has its own path table and deferred list, so references inside the
      // template resolve among the template's own objects, and its problems name the template's
      // file.
      ContentBuilder sub(engine_, scene_);
      BuildOptions so;
      so.file = jt->file();
      so.parent = parent;
      so.touch = options.touch;
      // The tree is not finished yet: overrides, components and children of the placing definition
      // still follow. The outermost build runs the hooks once for the whole tree.
      so.runHooks = false;
      so.templateChain = options.templateChain;
      // Passed down so that a template placed at any depth is checked against all those around it.
      so.templateChain.push_back(jt->path());
      // build() takes a list, so the single definition is wrapped in one and at most one root
      // comes back.
      auto roots = sub.build(nlohmann::json::array({jt->definition()}), so, problems);
      if (!roots.empty()) o = roots.front();
    }
  }
  if (o && !named) {
    // A placed template keeps its root's name.
    name = o->name();
    path = parentPath.empty() ? name : parentPath + "/" + name;
  }
  // Also reached when the template could not be loaded or built. A plain object then stands in, so
  // the rest of the definition is still checked and references to its path still resolve.
  if (!o) o = &scene_.createObjectForConstruction(name, parent);
  // Matters for a placed template, whose root came with the template's name.
  if (named) o->setName(name);
  // The first object keeps the entry. The clash is reported at the second one only, but counting
  // goes on, because build() refuses references to a path with more than one object and states the
  // number. Of a placed template only the root is entered here.
  PathEntry& entry = paths[path];
  if (++entry.count == 1)
    entry.object = o;
  else if (entry.count == 2)
    problem(path, "name", "another object of this file has the same path");

  Context ctx(engine_, deferred);
  ctx.objectPath = path;
  if (def.contains("tag")) {
    if (def["tag"].is_string()) o->setTag(def["tag"].get<std::string>());
    else problem(path, "tag", "expected a string");
  }
  if (def.contains("active")) {
    const auto& a = platformValue(def["active"], options.touch);
    if (a.is_boolean()) o->setActive(a.get<bool>());
    else problem(path, "active", "expected true or false");
  }
  // Each part of the transform is set only if its value can be read; otherwise the object keeps
  // what it has, which for a placed template is the template's value.
  std::string error;
  if (def.contains("position")) {
    Vec3 p;
    if (FieldTraits<Vec3>::fromJson(platformValue(def["position"], options.touch), p, ctx, error))
      o->transform().setLocalPosition(p);
    else problem(path, "position", error);
  }
  if (def.contains("rotation")) {
    Quat q;
    if (FieldTraits<Quat>::fromJson(platformValue(def["rotation"], options.touch), q, ctx, error))
      o->transform().setLocalRotation(q);
    else problem(path, "rotation", error);
  }
  if (def.contains("scale")) {
    Vec3 s;
    if (FieldTraits<Vec3>::fromJson(platformValue(def["scale"], options.touch), s, ctx, error))
      o->transform().setLocalScale(s);
    else problem(path, "scale", error);
  }

  // Has to come before the components and children below are added: at this point the object holds
  // only what the template brought, so an override cannot hit something this definition adds
  // itself.
  if (def.contains("overrides")) applyOverrides(def["overrides"], def.contains("template"), *o, path, ctx, options, problems);

  if (def.contains("components")) {
    const auto& comps = def["components"];
    if (!comps.is_array()) problem(path, "components", "expected a list");
    // Both arms of the conditional make a temporary, so `cdef` refers into a copy that lives until
    // the loop ends; do not keep pointers into it.
    for (const auto& cdef : comps.is_array() ? comps : nlohmann::json::array()) {
      if (!cdef.is_object() || !cdef.contains("type") || !cdef["type"].is_string()) {
        problem(path, "components", "each component needs a \"type\" string");
        continue;
      }
      std::string typeName = cdef["type"].get<std::string>();
      const TypeInfo* type = engine_.registry().find(typeName);
      // A registered type without a create function cannot be added from content and is reported
      // like an unknown one.
      if (!type || !type->create) {
        problem(path, typeName, "unknown component type");
        continue;
      }
      // Unknown properties are only reported; the component is still added.
      for (auto it = cdef.begin(); it != cdef.end(); ++it)
        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
          problem(path, typeName + "." + it.key(), "unknown property of a component");
      Component* c = o->addComponent(*type);
      if (cdef.contains("enabled")) {
        const auto& en = platformValue(cdef["enabled"], options.touch);
        if (en.is_boolean()) c->setEnabled(en.get<bool>());
        else problem(path, typeName + ".enabled", "expected true or false");
      }
      if (cdef.contains("fields")) loadFields(*c, *type, cdef["fields"], path, typeName, ctx, options, problems);
    }
  }

  if (def.contains("children")) {
    const auto& kids = def["children"];
    if (!kids.is_array()) problem(path, "children", "expected a list");
    else
      for (size_t i = 0; i < kids.size(); ++i)
        buildObject(kids[i], o, path, i, options, problems, deferred, paths);
  }
  return o;
}

// Loads each listed field into `c` through the reader of its FieldInfo. A bad field is reported
// and skipped, and the others still load; fields not listed are left alone. Serves both new
// components and overrides, with `where` naming the object in problems.
void ContentBuilder::loadFields(Component& c, const TypeInfo& type, const nlohmann::json& fields,
                                const std::string& where, const std::string& typeName, Context& ctx,
                                const BuildOptions& options, ContentProblems& problems) {
  if (!fields.is_object()) {
    problems.push_back({options.file, where, typeName + ".fields", "expected an object of field values"});
    return;
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    std::string fieldPath = typeName + "." + it.key();
    const FieldInfo* f = type.findField(it.key());
    if (!f) {
      problems.push_back({options.file, where, fieldPath, "unknown field"});
      continue;
    }
    // Must be set before load(), which may defer a reference that copies it.
    ctx.field = fieldPath;
    std::string ferr;
    if (!f->load(c, platformValue(it.value(), options.touch), ctx, ferr)) {
      // The readers word a value of the wrong kind as "expected ..."; any other reason (a missing
      // resource, a number out of range) stands as it is.
      const bool wrongType = ferr.find("expected") != std::string::npos;
      // A reason "expected a number" on a field whose type name is "float" becomes "wrong type:
      // expected a number (the field is float)".
      problems.push_back({options.file, where, fieldPath,
                          wrongType ? "wrong type: " + ferr + " (the field is " + f->typeName + ")" : ferr});
    }
  }
}

// Changes objects and components that a placed template has already built. Each entry picks a
// target object, may set its active flag, and may then change one component of it. A faulty entry
// is reported and the next ones still apply.
void ContentBuilder::applyOverrides(const nlohmann::json& list, bool placedTemplate, SceneObject& root,
                                    const std::string& path, Context& ctx, const BuildOptions& options,
                                    ContentProblems& problems) {
  auto problem = [&](const std::string& where, const std::string& field, const std::string& message) {
    problems.push_back({options.file, where, field, message});
  };
  if (!placedTemplate) {
    problem(path, "overrides", "only a placed template has objects to override");
    return;
  }
  if (!list.is_array()) {
    problem(path, "overrides", "expected a list");
    return;
  }
  for (const auto& ov : list) {
    if (!ov.is_object() || (!ov.contains("type") && !ov.contains("active"))) {
      problem(path, "overrides", "each override needs a \"type\" or an \"active\" flag");
      continue;
    }
    for (auto it = ov.begin(); it != ov.end(); ++it)
      if (it.key() != "object" && it.key() != "active" && it.key() != "type" && it.key() != "enabled" &&
          it.key() != "fields")
        problem(path, "overrides." + it.key(), "unknown property of an override");
    // Without an "object" path, or with an empty one, the entry applies to the template's root.
    SceneObject* target = &root;
    std::string where = path;
    if (ov.contains("object")) {
      if (!ov["object"].is_string()) {
        problem(path, "overrides.object", "expected the path of an object below the template's root");
        continue;
      }
      const std::string sub = ov["object"].get<std::string>();
      target = sub.empty() ? &root : root.findChild(sub);
      // Problems from here on name the object itself: the override "Body/Wheel" on a template
      // placed at "Car" is reported at "Car/Body/Wheel".
      if (!sub.empty()) where = path + "/" + sub;
      if (!target) {
        problem(path, "overrides.object", "the template has no object \"" + sub + "\"");
        continue;
      }
    }
    if (ov.contains("active")) {
      const auto& a = platformValue(ov["active"], options.touch);
      if (a.is_boolean()) target->setActive(a.get<bool>());
      else problem(where, "overrides.active", "expected true or false");
    }
    // An entry with only an active flag is done here, since "enabled" and "fields" need a
    // component to act on.
    if (!ov.contains("type")) continue;
    if (!ov["type"].is_string()) {
      problem(where, "overrides.type", "expected the name of a component type");
      continue;
    }
    const std::string typeName = ov["type"].get<std::string>();
    // Only finds a component, never adds one. The registry entry is needed as well, because
    // loadFields looks the fields up in it.
    Component* c = target->getComponent(typeName);
    const TypeInfo* type = engine_.registry().find(typeName);
    if (!c || !type) {
      problem(where, typeName, "no component of this type to override");
      continue;
    }
    if (ov.contains("enabled")) {
      const auto& en = platformValue(ov["enabled"], options.touch);
      if (en.is_boolean()) c->setEnabled(en.get<bool>());
      else problem(where, typeName + ".enabled", "expected true or false");
    }
    if (ov.contains("fields")) loadFields(*c, *type, ov["fields"], where, typeName, ctx, options, problems);
  }
}

// Builds a list of definitions below options.parent and returns the roots in file order, without
// those that could not be built. Mistakes are appended to `problems` and do not stop the later
// steps, so the caller has to check that list to know whether the content was sound.
std::vector<SceneObject*> ContentBuilder::build(const nlohmann::json& objects, const BuildOptions& options,
                                                ContentProblems& problems) {
  std::vector<SceneObject*> roots;
  if (!objects.is_array()) {
    problems.push_back({options.file, "", "objects", "expected a list of objects"});
    return roots;
  }
  std::vector<Deferred> deferred;
  Paths paths;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (SceneObject* o = buildObject(objects[i], options.parent, "", i, options, problems, deferred, paths))
      roots.push_back(o);
  }
  // Runs after the loop above so that every object of the file has its path entered, including
  // those defined after the one that refers to them.
  for (auto& d : deferred) {
    auto found = paths.find(d.path);
    if (found == paths.end()) {
      problems.push_back({options.file, d.fromObject, d.field, "dangling reference to \"" + d.path + "\""});
      continue;
    }
    if (found->second.count > 1) {
      problems.push_back({options.file, d.fromObject, d.field,
                          "ambiguous reference to \"" + d.path +
                              "\": " + std::to_string(found->second.count) + " objects have this path"});
      continue;
    }
    SceneObject* target = found->second.object;
    // bind() connects the waiting field to the target and returns false if the target lacks what
    // the field needs.
    if (!d.bind(*target))
      problems.push_back({options.file, d.fromObject, d.field, "\"" + d.path + "\" has no " + d.what + " component"});
  }
  for (SceneObject* r : roots) {
    if (options.position || options.rotation) {
      // A part that is not given is filled from the root's present transform, so a position alone
      // keeps the rotation. The same values go to each root. This comes before the hooks, so they
      // already see the final placement.
      Vec3 p = options.position ? *options.position : r->transform().position();
      Quat q = options.rotation ? *options.rotation : r->transform().rotation();
      r->transform().setPositionAndRotation(p, q);
    }
  }
  // Last on purpose: by now the tree is complete, references are bound and the roots are placed.
  // beforeHooks gives the caller a final chance to change a root before its own construction is
  // finished; with several roots, the first is finished before the second is handed over.
  if (options.runHooks) {
    for (SceneObject* r : roots) {
      if (options.beforeHooks) options.beforeHooks(*r);
      scene_.finishConstruction(*r);
    }
  }
  return roots;
}

}  // namespace quelmo
