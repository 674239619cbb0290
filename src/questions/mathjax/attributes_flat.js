// Stands in for mathjax-full/js/core/MmlTree/Attributes.js (3.2.2) with the
// same interface. The original makes `attributes` inherit from `inherited`,
// which inherits from `defaults`, and keeps writing to all three; Qt's
// engine pays for every write to an object that is another's prototype.
// Here the explicit and inherited values are plain objects looked up in
// turn, and only `defaults` keeps its prototype (the global values), filled
// before anything can inherit from it.
Object.defineProperty(exports, '__esModule', {value: true});
exports.Attributes = exports.INHERIT = void 0;
exports.INHERIT = '_inherit_';
var own = Object.prototype.hasOwnProperty;

function Attributes(defaults, global) {
  this.global = global;
  this.defaults = Object.create(global);
  Object.assign(this.defaults, defaults);
  this.inherited = {};
  this.attributes = {};
}
Attributes.prototype.set = function (name, value) { this.attributes[name] = value; };
Attributes.prototype.setList = function (list) { Object.assign(this.attributes, list); };
Attributes.prototype.lookup = function (name) {
  if (own.call(this.attributes, name)) return this.attributes[name];
  if (own.call(this.inherited, name)) return this.inherited[name];
  return this.defaults[name];
};
Attributes.prototype.get = function (name) {
  var value = this.lookup(name);
  return value === exports.INHERIT ? this.global[name] : value;
};
Attributes.prototype.getExplicit = function (name) {
  return own.call(this.attributes, name) ? this.attributes[name] : undefined;
};
Attributes.prototype.getList = function () {
  var values = {};
  for (var i = 0; i < arguments.length; i++) values[arguments[i]] = this.get(arguments[i]);
  return values;
};
Attributes.prototype.setInherited = function (name, value) { this.inherited[name] = value; };
Attributes.prototype.getInherited = function (name) {
  return own.call(this.inherited, name) ? this.inherited[name] : this.defaults[name];
};
Attributes.prototype.getDefault = function (name) { return this.defaults[name]; };
Attributes.prototype.isSet = function (name) {
  return own.call(this.attributes, name) || own.call(this.inherited, name);
};
Attributes.prototype.hasDefault = function (name) { return name in this.defaults; };
Attributes.prototype.getExplicitNames = function () { return Object.keys(this.attributes); };
Attributes.prototype.getInheritedNames = function () { return Object.keys(this.inherited); };
Attributes.prototype.getDefaultNames = function () { return Object.keys(this.defaults); };
Attributes.prototype.getGlobalNames = function () { return Object.keys(this.global); };
Attributes.prototype.getAllAttributes = function () { return this.attributes; };
Attributes.prototype.getAllInherited = function () { return this.inherited; };
Attributes.prototype.getAllDefaults = function () { return this.defaults; };
Attributes.prototype.getAllGlobals = function () { return this.global; };
exports.Attributes = Attributes;
