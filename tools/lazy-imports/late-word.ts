export const word = 'came';
export const other = 'came too';
