// A page's entry with the three shapes of a lazy import the application writes.
export const picked = () => import('./late-word').then((m) => m.word);
export const whole = async () => (await import('./late-word')).other;
export const taken = async () => {
  const { word } = await import('./late-word');
  return word;
};
export const broken = () => import('./late-broken');
