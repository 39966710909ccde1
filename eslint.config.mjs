// ESLint over the page's JavaScript, its browser tests and the benchmark
// (scripts/lint runs it; `npm ci` at the top of the tree installs it, as
// package-lock.json pins it). The recommended rules, and each file's world:
// the page's parts are modules the build bundles into classic scripts, the
// synth's runs in an audio worklet, the tests and the benchmark under node as modules,
// with code they hand to the page (page.evaluate) seeing the browser's.
import js from '@eslint/js';
import globals from 'globals';

export default [
  // The service worker is a template the build fills in (its list of
  // files), not JavaScript until then; the page's tests run the filled one.
  { ignores: ['build/**', 'node_modules/**', 'tests/web/node_modules/**', 'src/platform/web/site/sw.js'] },
  js.configs.recommended,
  {
    // The page's parts are modules, bundled into the served scripts at
    // build time (esbuild); Module: the program's own script (chato.js,
    // emscripten's) defines it.
    files: ['src/platform/web/site/**/*.js'],
    languageOptions: { sourceType: 'module', ecmaVersion: 2022, globals: { ...globals.browser, Module: 'readonly' } },
  },
  {
    // Scripts of one file each, minified as they are.
    files: ['src/platform/web/site/synth-worklet.js', 'src/platform/web/site/webm-duration.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    files: ['src/platform/web/site/synth-worklet.js'],
    languageOptions: { globals: { ...globals.audioWorklet } },
  },
  {
    files: ['tests/web/*.mjs', 'bench/*.mjs', 'scripts/*.mjs'],
    languageOptions: { sourceType: 'module', ecmaVersion: 2022, globals: { ...globals.node, ...globals.browser } },
  },
];
