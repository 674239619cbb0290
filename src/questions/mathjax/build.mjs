// Builds the one self-contained TeX -> SVG script that the question text
// view evaluates in Qt's JavaScript engine.
//
//   node build.mjs <folder holding node_modules> <output file>
//
// The packages are installed by `npm ci` into the build tree, never next to
// this file, so nothing from node_modules reaches the repository.
import {createRequire} from 'node:module';
import {readFileSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const [packagesDir, outFile] = process.argv.slice(2);
if (!packagesDir || !outFile) {
  console.error('usage: node build.mjs <folder holding node_modules> <output file>');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.resolve(packagesDir, 'node_modules');
const require = createRequire(path.join(modules, 'noop.js'));
const esbuild = require('esbuild');

// The changes below edit MathJax internals of exactly this version.
const version = JSON.parse(readFileSync(path.join(modules, 'mathjax-full/package.json'), 'utf8')).version;
if (version !== '3.2.2') {
  console.error(`mathjax-full ${version} found; the changes here were written for 3.2.2`);
  process.exit(1);
}

function adapt(file, source) {
  // Attributes chain four objects through prototypes and then add properties
  // to the prototypes. Qt's engine re-walks its internal classes on every
  // such addition, which made each conversion about six times slower.
  if (/core[\\/]MmlTree[\\/]Attributes\.js$/.test(file))
    return readFileSync(path.join(here, 'attributes_flat.js'), 'utf8');
  // Qt 6.4's engine reports a successful assignment through an inherited
  // setter as a failure; in strict code that throws "Type error".
  return source.replace(/^\s*["']use strict["'];?[ \t]*$/gm, '');
}

await esbuild.build({
  entryPoints: [path.join(here, 'entry.js')],
  nodePaths: [modules],
  bundle: true,
  // A classic script: the engine has no modules and no globalThis.
  format: 'iife',
  globalName: 'TavimoTex',
  target: 'es2016',
  minify: true,
  legalComments: 'none',
  outfile: outFile,
  logLevel: 'warning',
  plugins: [{
    name: 'qt-engine-adaptations',
    setup(build) {
      build.onLoad({filter: /(mathjax-full|mhchemparser)[\\/].*\.js$/}, (args) => ({
        contents: adapt(args.path, readFileSync(args.path, 'utf8')),
        loader: 'js',
      }));
    },
  }],
});
