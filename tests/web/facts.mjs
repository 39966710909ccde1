// The program's own figures, for the browser tests and the benchmark: none
// of them keeps a copy of the PC's facts or of the synth's rate.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

// The synth's sample rate, from the site's synth.wasm itself (run here
// under node, as the page's audio worklet runs it).
export async function synthRate(siteDir) {
  const module = await WebAssembly.compile(readFileSync(join(siteDir, 'synth.wasm')));
  const imports = {};
  for (const { module: name, name: field } of WebAssembly.Module.imports(module))
    (imports[name] ||= {})[field] = () => 0;
  const instance = await WebAssembly.instantiate(module, imports);
  return instance.exports.chato_synth_rate();
}

// The PC's facts as the program exports them to the page (chato_pc_facts),
// once the program has loaded in `page`.
export function pcFacts(page) {
  return page.evaluate(async () => {
    while (!window.Module?.calledRun) await new Promise((r) => setTimeout(r, 20));
    return JSON.parse(window.Module.UTF8ToString(window.Module._chato_pc_facts()));
  });
}
